/*
 * Tests the conversion of a Cal3D core mesh into the game's skinned .mesh file and the bone
 * palettes drawn from it. A fixture builds a four-bone chain and a two-submesh mesh with awkward
 * influence lists. MeshFile reads a written file back with every read bounds-checked, so tests can
 * compare header words, groups, vertex bytes and indices. Further tests cover face-range split
 * files and the refusal of bad input. They also cover CoreModelWrapper converting only when a
 * split file is missing and sharing meshes through MeshManager, and ModelWrapper uploading
 * per-group palettes to a recording RenderBackend whose rows must match Cal3D's physique skinning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MeshConverter.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "game/render/RenderBackend.h"
#include "tests/game/animation/TempDir.h"

namespace {

using Influences = std::vector<CalCoreSubmesh::Influence>;

// A submesh of the given vertices (x = its index) and faces, with one texture map.
CalCoreSubmesh* makeSubmesh(const std::vector<Influences>& influences, const std::vector<std::array<int, 3>>& faces)
{
    // Reserves n vertices, one texture coordinate set and the faces. Vertex i sits at (i, -i, 0.5)
    // with texture u = 0.25 i, so vertex 1 reads back as x 1.0 and u 0.25 in the converted file.
    auto* sub = new CalCoreSubmesh();
    const int n = static_cast<int>(influences.size());
    sub->reserve(n, 1, static_cast<int>(faces.size()), 0);
    for (int i = 0; i < n; ++i) {
        CalCoreSubmesh::Vertex v;
        v.position = CalVector(static_cast<float>(i), -1.0f * i, 0.5f);
        v.normal = CalVector(0, 0, 1);
        v.vectorInfluence = influences[i];
        v.collapseId = -1;
        v.faceCollapseCount = 0;
        sub->setVertex(i, v);
        sub->setTextureCoordinate(i, 0, CalCoreSubmesh::TextureCoordinate{0.25f * i, 1.0f});
        sub->setPhysicalProperty(i, CalCoreSubmesh::PhysicalProperty{0.0f});
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        CalCoreSubmesh::Face face;
        for (int c = 0; c < 3; ++c)
            face.vertexId[c] = faces[f][c];
        sub->setFace(static_cast<int>(f), face);
    }
    return sub;
}

// Builds a chain of four bones, b0 to b3, each the child of the one before. The mesh has two
// submeshes: four vertices and two faces, then three vertices and one face, for 7 vertices and 9
// indices in all. Submesh 0's vertices carry three influences, one, five (bone 0 twice) and none,
// and submesh 1 uses only bones 1 and 3.
struct Fixture
{
    CoreModelWrapper core{"m"};
    int mesh = -1;
    Fixture()
    {
        CoreModelBuilder build(core);
        int prev = -1;
        for (int i = 0; i < 4; ++i)
            prev = build.addBone("b" + std::to_string(i), prev, CalVector(0, 1, 0));
        build.finishSkeleton();
        auto* m = new CalCoreMesh();
        m->addCoreSubmesh(makeSubmesh({{{2, 0.5f}, {0, 0.3f}, {1, 0.2f}},
                                       {{2, 1.0f}},
                                       {{3, 0.4f}, {0, 0.3f}, {1, 0.1f}, {2, 0.1f}, {0, 0.1f}},
                                       {}},
                                      {{0, 1, 2}, {1, 2, 3}}));
        m->addCoreSubmesh(makeSubmesh({{{1, 1.0f}}, {{1, 1.0f}}, {{3, 1.0f}}}, {{0, 1, 2}}));
        mesh = core.addCoreMesh(m);
    }
};

// The parts of a .mesh file, read back with every size checked.
struct MeshFile
{
    // Read as the converter lays them out. Word 3 is the vertex count, word 5 the vertex stride,
    // word 8 the index count and word 10 the group count. Words 11 to 16 hold the bounding box as
    // floats, and word 17 repeats word 0.
    uint32_t header[18];
    struct Group { uint32_t first, count; std::vector<uint32_t> bones; };
    std::vector<Group> groups;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t closing = 0;
    bool wholeFileRead = false;

    explicit MeshFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = 0;
        // Throws once a read would pass the end. A zero-byte read returns early, so an empty
        // vector's data() is never copied to.
        auto take = [&](void* out, size_t n) {
            if (n == 0)
                return;
            if (at + n > bytes.size())
                throw std::runtime_error("short file");
            std::memcpy(out, bytes.data() + at, n);
            at += n;
        };
        take(header, sizeof(header));
        // Each group is its first index, its index count, and a list of bone ids.
        for (uint32_t g = 0; g < header[10]; ++g) {
            Group group;
            uint32_t boneCount;
            take(&group.first, 4);
            take(&group.count, 4);
            take(&boneCount, 4);
            group.bones.resize(boneCount);
            take(group.bones.data(), boneCount * 4);
            groups.push_back(group);
        }
        // Vertices follow the groups, then the 16-bit indices, then a closing word.
        vertices.resize(header[3] * header[5]);
        take(vertices.data(), vertices.size());
        indices.resize(header[8]);
        take(indices.data(), indices.size() * 2);
        take(&closing, 4);
        // True only when the closing word was the file's last four bytes, so trailing data also
        // fails.
        wholeFileRead = at == bytes.size();
    }
    // Assumes the 56-byte stride that the first test checks in word 5.
    const uint8_t* vertex(int i) const { return vertices.data() + i * 56; }
    float f(int i, int offset) const { float v; std::memcpy(&v, vertex(i) + offset, 4); return v; }
};

TEST(MeshConverter, WritesTheSkinnedLayoutWithPalettesAndWeightBytes)
{
    TempDir dir;
    Fixture fx;
    ASSERT_TRUE(MeshConverter::convert(fx.core, fx.mesh, dir.path + "m.mesh", 0, 0));
    MeshFile file(dir.path + "m.mesh");
    ASSERT_TRUE(file.wholeFileRead);
    // Word 0 also closes the header and the file. Words 3, 8 and 10 give the fixture's 7 vertices,
    // 9 indices and 2 groups, and word 5 the 56-byte stride.
    const uint32_t expectedHeader[11] = {0x2233EE11, 4, 3, 7, 1004, 56, 2, 4, 9, 0, 2};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(file.header[i], expectedHeader[i]) << "header word " << i;
    EXPECT_EQ(file.header[17], 0x2233EE11u);
    EXPECT_EQ(file.closing, 0x2233EE11u);
    float box[6];
    std::memcpy(box, &file.header[11], sizeof(box));
    EXPECT_EQ(box[0], 0.0f);  // x from 0 to 3, y from -3 to 0, z 0.5
    EXPECT_EQ(box[1], -3.0f);
    EXPECT_EQ(box[3], 3.0f);
    EXPECT_EQ(box[5], 0.5f);

    ASSERT_EQ(file.groups.size(), 2u);
    EXPECT_EQ(file.groups[0].bones, (std::vector<uint32_t>{0, 1, 2, 3})); // ascending ids
    // Group 1 starts at index 6, after the two faces of group 0.
    EXPECT_EQ(file.groups[1].first, 6u);
    EXPECT_EQ(file.groups[1].bones, (std::vector<uint32_t>{1, 3}));
    // The second group's indices count from the vertices written before it.
    EXPECT_EQ(std::vector<uint16_t>(file.indices.begin() + 6, file.indices.end()), (std::vector<uint16_t>{4, 5, 6}));

    // Bytes 12 to 15 of a vertex hold weights out of 255, and bytes 16 to 19 hold positions in its
    // group's palette rather than bone ids. Byte 0 is 255 less the others, so each listed vertex's
    // weights total 255: 128 = 255 - 76 - 51, and 115 = 255 - 84 - 28 - 28. Vertex 2 drops its
    // duplicate bone 0 influence, and a vertex with no influence gets 255 on entry 0.
    struct Case { int vertex; uint8_t weights[4]; uint8_t palette[4]; };
    const Case cases[] = {
        {0, {128, 76, 51, 0}, {2, 0, 1, 0}},    // 0.5 0.3 0.2: byte 0 takes the rounding
        {1, {255, 0, 0, 0}, {2, 0, 0, 0}},      // single influence
        {2, {115, 84, 28, 28}, {3, 0, 1, 2}},   // five influences: four largest, renormalised
        {3, {255, 0, 0, 0}, {0, 0, 0, 0}},      // none
        {6, {255, 0, 0, 0}, {1, 0, 0, 0}},      // bone 3 is entry 1 of the second palette
    };
    for (const Case& c : cases) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(file.vertex(c.vertex)[12 + j], c.weights[j]) << "vertex " << c.vertex << " weight " << j;
            EXPECT_EQ(file.vertex(c.vertex)[16 + j], c.palette[j]) << "vertex " << c.vertex << " index " << j;
        }
    }
    // So the position starts at byte 0, the texture coordinates at 20 and the normal at 28, with
    // its z at 36.
    EXPECT_EQ(file.f(1, 0), 1.0f);   // position
    EXPECT_EQ(file.f(1, 20), 0.25f); // texture coordinates
    EXPECT_EQ(file.f(1, 36), 1.0f);  // normal z
}

TEST(MeshConverter, SplitFilesShareVerticesAndStopAtTheLastFace)
{
    TempDir dir;
    Fixture fx;
    // Splitting the faces at 2400, with at most two faces per submesh, gives the first file all 9
    // indices and the second none. Both files still carry all 7 vertices.
    ASSERT_TRUE(MeshConverter::convert(fx.core, fx.mesh, dir.path + "a.mesh", 0, 2400));
    ASSERT_TRUE(MeshConverter::convert(fx.core, fx.mesh, dir.path + "b.mesh", 2400, 0));
    MeshFile first(dir.path + "a.mesh"), second(dir.path + "b.mesh");
    ASSERT_TRUE(first.wholeFileRead);
    ASSERT_TRUE(second.wholeFileRead);
    EXPECT_EQ(first.header[8], 9u);
    EXPECT_EQ(second.header[8], 0u); // only empty groups: no index block
    EXPECT_EQ(second.header[3], 7u);
    // Same vertices; only the palette positions differ with each file's palettes.
    ASSERT_EQ(first.vertices.size(), second.vertices.size());
    for (int v = 0; v < 7; ++v) {
        // Bytes 16 to 19, the palette positions, are skipped. Every other byte of each vertex must
        // match.
        EXPECT_EQ(std::memcmp(first.vertex(v), second.vertex(v), 16), 0) << v;
        EXPECT_EQ(std::memcmp(first.vertex(v) + 20, second.vertex(v) + 20, 36), 0) << v;
    }
    ASSERT_EQ(second.groups.size(), 2u);
    EXPECT_EQ(second.groups[1].count, 0u);
    EXPECT_TRUE(second.groups[1].bones.empty());

    // The range 1 to 2 keeps face 1, counted within each submesh.
    ASSERT_TRUE(MeshConverter::convert(fx.core, fx.mesh, dir.path + "c.mesh", 1, 2));
    MeshFile middle(dir.path + "c.mesh");
    EXPECT_EQ(middle.header[8], 3u + 0u); // face 1 of submesh 0; submesh 1 has no face 1
    EXPECT_EQ(middle.groups[0].bones, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(MeshConverter, BadInputFailsWithoutWriting)
{
    TempDir dir;
    Fixture fx;
    // An unknown mesh id, a face naming vertex 7 of a one-vertex submesh, and a path into a
    // missing folder all return false. The refused mesh leaves no file behind.
    EXPECT_FALSE(MeshConverter::convert(fx.core, 42, dir.path + "x.mesh", 0, 0));
    auto* broken = new CalCoreMesh();
    broken->addCoreSubmesh(makeSubmesh({{{0, 1.0f}}}, {{0, 0, 7}}));
    const int id = fx.core.addCoreMesh(broken);
    EXPECT_FALSE(MeshConverter::convert(fx.core, id, dir.path + "y.mesh", 0, 0));
    EXPECT_FALSE(std::ifstream(dir.path + "y.mesh").good());
    EXPECT_FALSE(MeshConverter::convert(fx.core, fx.mesh, dir.path + "no/such/folder/z.mesh", 0, 0));
}

TEST(CoreModelWrapper, ConvertsOnlyWhenASplitFileIsMissing)
{
    TempDir dir;
    Fixture fx;
    const std::string cmf = dir.path + "m.cmf";
    // Saved so the wrapper has a .cmf to convert from.
    ASSERT_TRUE(CalSaver::saveCoreMesh(cmf, fx.core.getCoreMesh(fx.mesh)));

    // Only the second file present: both are written anew.
    dir.write("m2.mesh", "stale");
    CoreModelWrapper fresh("m");
    fresh.setCoreSkeleton(fx.core.getCoreSkeleton());
    // The stale m2.mesh, too short to parse, is replaced by a proper file, and the .cmf is read
    // into the core model.
    EXPECT_TRUE(fresh.loadSplitMeshes("m", dir.path));
    EXPECT_EQ(fresh.getCoreMeshCount(), 1);
    EXPECT_EQ(MeshFile(dir.path + "m.mesh").header[8], 9u);
    EXPECT_EQ(MeshFile(dir.path + "m2.mesh").closing, 0x2233EE11u);

    // Both present: nothing converted, no .cmf read; the next level's model shares the meshes read.
    const Mesh* first = MeshManager::get().getMesh("m");
    const size_t registered = MeshManager::get().getAddedMeshes().size();
    // Removing the .cmf shows that the cached path does without it.
    std::remove(cmf.c_str());
    CoreModelWrapper cached("m");
    EXPECT_TRUE(cached.loadSplitMeshes("m", dir.path));
    EXPECT_EQ(cached.getCoreMeshCount(), 0);
    // MeshManager hands back the same Mesh object and registers nothing new.
    EXPECT_EQ(MeshManager::get().getMesh("m"), first);
    EXPECT_EQ(MeshManager::get().getAddedMeshes().size(), registered);

    // Nothing to convert from: no crash, false.
    CoreModelWrapper missing("q");
    EXPECT_FALSE(missing.loadSplitMeshes("q", dir.path));
    EXPECT_FALSE(missing.loadMeshFile("q", dir.path));
    dir.write("bad.cmf", "CMF\0garbage");
    EXPECT_FALSE(missing.loadMeshFile("bad", dir.path));
}

// Records only the float count of each bones upload, and counts the group draws.
struct RecordingBackend : RenderBackend
{
    std::vector<int> bonesFloats;
    int draws = 0;
    void setFloatArray(const char* name, const float*, int count) override
    {
        if (std::string(name) == "bones")
            bonesFloats.push_back(count);
    }
    void drawMeshGroup(const Mesh&, int) override { ++draws; }
};

TEST(ModelWrapper, SkinnedDrawUploadsEachGroupsPaletteThenDrawsIt)
{
    TempDir dir;
    Fixture fx;
    ASSERT_TRUE(CalSaver::saveCoreMesh(dir.path + "sk.cmf", fx.core.getCoreMesh(fx.mesh)));
    CoreModelWrapper core("sk");
    core.setCoreSkeleton(fx.core.getCoreSkeleton());
    ASSERT_TRUE(core.loadSplitMeshes("sk", dir.path));
    ModelWrapper model(&core);
    model.update(0.0f);
    RecordingBackend fxRecord;
    RenderBackend::install(&fxRecord);
    model.renderSkinned("sk");
    model.renderSkinned("sk");
    RenderBackend::install(nullptr);
    // Two groups with faces in the first file, none in the second; palettes of 4 and 2 bones.
    EXPECT_EQ(fxRecord.bonesFloats, (std::vector<int>{48, 24, 48, 24}));
    EXPECT_EQ(fxRecord.draws, 4);
    // Drops the meshes registered with MeshManager, so none carries into later tests.
    MeshManager::get().forgetAll();
}

struct PaletteRecorder : RenderBackend
{
    std::vector<std::vector<float>> uploads;
    void setFloatArray(const char* name, const float* data, int count) override
    {
        if (std::string(name) == "bones")
            uploads.emplace_back(data, data + count);
    }
};

TEST(ModelWrapper, DrawsUploadWhatTheUpdateFilledAndRefillAfterALaterPoseChange)
{
    TempDir dir;
    Fixture fx;
    ASSERT_TRUE(CalSaver::saveCoreMesh(dir.path + "pk.cmf", fx.core.getCoreMesh(fx.mesh)));
    CoreModelWrapper core("pk");
    core.setCoreSkeleton(fx.core.getCoreSkeleton());
    ASSERT_TRUE(core.loadSplitMeshes("pk", dir.path));
    ModelWrapper model(&core);
    model.update(0.0f);
    EXPECT_EQ(model.getPaletteCount(), 0);
    model.updatePalettes(); // nothing laid out before the first draw: nothing to fill
    EXPECT_FALSE(model.palettesCurrent());

    // The rows of the drawn groups' palettes as the pose stands now.
    std::vector<std::vector<uint32_t>> groups;
    // Only the two groups with indices are drawn, so only their palettes are compared.
    for (const MeshGroup& g : MeshManager::get().getMesh("pk")->getGroups())
        if (g.indexCount != 0)
            groups.push_back(g.boneIds);
    ASSERT_EQ(groups.size(), 2u);
    // Fills 12 floats per bone, a 3 by 4 matrix row by row, for each drawn group from the pose as
    // it stands.
    const auto rowsNow = [&] {
        std::vector<std::vector<float>> rows;
        for (const auto& bones : groups) {
            rows.emplace_back(bones.size() * 12);
            model.fillSkinningPalette(bones, rows.back().data());
        }
        return rows;
    };

    PaletteRecorder record;
    RenderBackend::install(&record);
    model.renderSkinned("pk"); // lays the palettes out and fills them itself the first time
    const std::vector<std::vector<float>> first = rowsNow();
    // The draw uploads exactly these rows, group by group.
    EXPECT_EQ(record.uploads, first);
    EXPECT_TRUE(model.palettesCurrent());

    // The update poses and fills on its worker: the draws upload those rows.
    model.getMixer()->setRootTransform(CalVector(0, 3, 0), CalQuaternion(0, 0, 0, 1));
    model.update(0.1f);
    // A new pose marks the palettes stale until updatePalettes refills them. getPalette(1) then
    // holds group 1's 2 bones × 12 = 24 floats.
    EXPECT_FALSE(model.palettesCurrent());
    model.updatePalettes();
    EXPECT_TRUE(model.palettesCurrent());
    const std::vector<std::vector<float>> moved = rowsNow();
    EXPECT_NE(moved, first);
    EXPECT_EQ(std::vector<float>(model.getPalette(1), model.getPalette(1) + 24), moved[1]);
    record.uploads.clear();
    model.renderSkinned("pk");
    model.renderSkinned("pk"); // a second pass (a shadow split) uploads the same rows
    EXPECT_EQ(record.uploads, (std::vector<std::vector<float>>{moved[0], moved[1], moved[0], moved[1]}));

    // A ragdoll turns a bone after the update: the next draw fills from that pose.
    SkeletonWrapper& skeleton = model.getSkeletonWrapper();
    skeleton.lockState();
    skeleton.setRotation(1, CalQuaternion(0, 0, 0.38268343f, 0.92387953f));
    skeleton.calculateState();
    // Changing the skeleton state after the update also marks them stale, and the next draw
    // refills them before uploading.
    EXPECT_FALSE(model.palettesCurrent());
    record.uploads.clear();
    model.renderSkinned("pk");
    const std::vector<std::vector<float>> turned = rowsNow();
    EXPECT_NE(turned, moved);
    EXPECT_EQ(record.uploads, turned);
    RenderBackend::install(nullptr);

    // Indices outside 0 to count - 1 return null.
    EXPECT_EQ(model.getPalette(-1), nullptr);
    EXPECT_EQ(model.getPalette(2), nullptr);
    // Palettes of one's own: at most 64 bones each.
    model.setPaletteBones({std::vector<uint32_t>(70, 1u), {0u, 9u}});
    model.updatePalettes();
    ASSERT_EQ(model.getPaletteCount(), 2);
    // The 70-bone palette holds 64 bones, so the second palette starts 64 × 12 = 768 floats later.
    EXPECT_EQ(model.getPalette(1) - model.getPalette(0), 64 * 12);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // bone 9 does not exist
    // Bone 9 is the second entry of palette 1, so its rows start at float 12 and must be the
    // identity.
    EXPECT_TRUE(std::equal(identity, identity + 12, model.getPalette(1) + 12));
    MeshManager::get().forgetAll();
}

TEST(ModelWrapper, PaletteRowsSkinLikeThePhysique)
{
    CoreModelWrapper core("p");
    CoreModelBuilder build(core);
    // arm sits 1 along x from root. The swing holds it turned 45 degrees about z, since its keys
    // at 0 and 1 are the same, and the root transform lifts the model 2 in y.
    const int root = build.addBone("root", -1, CalVector(0, 0, 0));
    const int arm = build.addBone("arm", root, CalVector(1, 0, 0));
    build.finishSkeleton();
    const int swing = build.addAnimation("swing", 1.0f);
    const float s = 0.38268343f, c = 0.92387953f; // 45 degrees
    build.addKey(swing, arm, 0.0f, CalVector(1, 0, 0), CalQuaternion(0, 0, s, c));
    build.addKey(swing, arm, 1.0f, CalVector(1, 0, 0), CalQuaternion(0, 0, s, c));
    auto* mesh = new CalCoreMesh();
    mesh->addCoreSubmesh(makeSubmesh({{{arm, 1.0f}}, {{arm, 1.0f}}, {{arm, 1.0f}}}, {{0, 1, 2}}));
    const int meshId = core.addCoreMesh(mesh);

    ModelWrapper model(&core);
    model.attachMesh(meshId);
    model.getMixer()->setRootTransform(CalVector(0, 2, 0), CalQuaternion(0, 0, 0, 1));
    model.getMixer()->blendCycle(swing, 1.0f, 0.0f);
    model.update(0.0f);
    model.update(0.1f);

    std::vector<float> skinned(9);
    // Cal3D's own skinning of the three vertices, 3 floats each, is the reference.
    model.getPhysique()->calculateVertices(model.getMesh(meshId)->getSubmesh(0), skinned.data());
    float rows[12];
    ASSERT_EQ(model.fillSkinningPalette({static_cast<uint32_t>(arm)}, rows), 1);
    for (int v = 0; v < 3; ++v) {
        const float p[4] = {static_cast<float>(v), -1.0f * v, 0.5f, 1.0f};
        for (int r = 0; r < 3; ++r) {
            // Row r of the palette applied to (x, y, z, 1) must give coordinate r of the
            // physique's result within 1e-4.
            const float x = rows[r * 4] * p[0] + rows[r * 4 + 1] * p[1] + rows[r * 4 + 2] * p[2] + rows[r * 4 + 3];
            EXPECT_NEAR(x, skinned[v * 3 + r], 1e-4f) << "vertex " << v << " row " << r;
        }
    }

    std::vector<uint32_t> wide(70, static_cast<uint32_t>(arm));
    std::vector<float> out(70 * 12);
    // At most 64 bones are filled, and the return value counts them.
    EXPECT_EQ(model.fillSkinningPalette(wide, out.data()), 64);

    Vector3 pos(7, 7, 7);
    // An unknown bone name leaves pos unchanged. root sits at the origin, which the root transform
    // lifts to (0, 2, 0).
    model.getBonePosition("nope", pos);
    EXPECT_EQ(pos, Vector3(7, 7, 7));
    model.getBonePosition("root", pos);
    EXPECT_EQ(pos, Vector3(0, 2, 0));
}

} // namespace
