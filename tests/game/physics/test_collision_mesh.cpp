/*
 * Checks that the collision mesh reader accepts a well-formed file and refuses damaged ones, and
 * that the mesh cache finds files and caches what it reads. The reader tests build each file in
 * memory with MeshBytes, damage one field at a time, and check that read() fails, logs a message
 * naming the mesh and the fault, and leaves every count at zero. The cache tests write files into
 * a temporary root that has a "default" and a "scene1" folder. They check that the scene folder is
 * tried before the default, that a mesh read once is served from memory, and that a failed name is
 * tried again. The last test reads the meshes the build generates, and it is skipped when they are
 * absent.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/core/Log.h"
#include "game/physics/CollisionMesh.h"
#include "game/physics/CollisionMeshCache.h"
#include "tests/game/physics/MeshBytes.h"

namespace {

// Holds only the latest message logged while captureSink is installed, so each check clears it
// first and a message from an earlier read cannot satisfy the next one.
std::string lastError;
// The level is ignored, and each message overwrites the one before it.
void captureSink(LogLevel, const char* text) { lastError = text; }

// One way to damage a good file: breakIt edits the fields before they are turned into bytes, and
// expectedInMessage is a substring that the logged error must contain.
struct BrokenCase {
  const char* what;
  void (*breakIt)(MeshBytes&);
  const char* expectedInMessage;
};

// The checks show the layout: floor(10, 2) is a square of side 10 at height 2 centred on the
// origin, so it has 4 vertices, 2 triangles and 6 indices. Its box runs from -5 to 5, vertices[4]
// is the y of the second vertex (3 floats per vertex), and indices[5] is the last index of the
// second triangle.
TEST(CollisionMeshRead, AcceptsAWellFormedFileAndKeepsItsData) {
  MeshBytes m = MeshBytes::floor(10.0f, 2.0f);
  MemoryDataProvider p(m.bytes());
  CollisionMesh mesh("floor");
  ASSERT_TRUE(mesh.read(p));
  EXPECT_EQ(mesh.getTriangleCount(), 2u);
  EXPECT_EQ(mesh.getVertexCount(), 4u);
  EXPECT_EQ(mesh.getIndexCount(), 6u);
  EXPECT_FLOAT_EQ(mesh.getVertices()[4], 2.0f);
  EXPECT_EQ(mesh.getIndices()[5], 3u);
  EXPECT_FLOAT_EQ(mesh.getAabb().min.x, -5.0f);
  EXPECT_FLOAT_EQ(mesh.getAabb().max.z, 5.0f);
}

// With no indices and zero triangles the file writes an index count of 0, so the reader must
// expect the end word straight after the vertex data.
TEST(CollisionMeshRead, IndexCountZeroReadsNoIndicesAndWantsTheEndMagicAfterTheVertices) {
  MeshBytes m = MeshBytes::floor(1.0f, 0.0f);
  m.indices.clear();
  m.triangles = 0;
  MemoryDataProvider p(m.bytes());
  CollisionMesh mesh("points");
  ASSERT_TRUE(mesh.read(p));
  EXPECT_EQ(mesh.getIndexCount(), 0u);
  EXPECT_EQ(mesh.getVertexCount(), 4u);
}

TEST(CollisionMeshRead, RefusesBrokenFilesWithAMessageNamingTheFile) {
  const BrokenCase cases[] = {
      {"wrong magic", [](MeshBytes& m) { m.magic = 0x11EE3322u; }, "magic"},
      {"version 3", [](MeshBytes& m) { m.version = 3; }, "version 3"},
      {"wrong second magic", [](MeshBytes& m) { m.magic2 = 0; }, "magic"},
      {"wrong end word", [](MeshBytes& m) { m.endMagic = 0xDEADBEEFu; }, "end magic"},
      {"missing end word", [](MeshBytes& m) { m.writeEnd = false; }, "end magic"},
      {"16-byte vertices", [](MeshBytes& m) { m.bytesPerVertex = 16; }, "not supported"},
      {"16-bit indices", [](MeshBytes& m) { m.bytesPerIndex = 2; }, "not supported"},
      {"index count not three per triangle", [](MeshBytes& m) { m.triangles = 3; }, "three per triangle"},
      {"vertex count past the end",
       [](MeshBytes& m) { m.vertexCount = 4000; m.vertexCountSet = true; }, "runs past the end"},
      {"huge vertex count",
       [](MeshBytes& m) { m.vertexCount = 0xFFFFFFF0u; m.vertexCountSet = true; }, "vertex count"},
      {"index count past the end",
       [](MeshBytes& m) { m.triangles = 400; m.indexCount = 1200; m.indexCountSet = true; },
       "runs past the end"},
      {"index outside the vertices", [](MeshBytes& m) { m.indices[4] = 4; }, "refers to vertex 4 of 4"},
      {"not a number", [](MeshBytes& m) { m.vertices[1] = std::nanf(""); }, "finite"},
  };
  // setSink returns the sink it replaces; every check up to the restore is an EXPECT, so the
  // restore is always reached.
  Log::Sink previous = Log::setSink(captureSink);
  for (const BrokenCase& c : cases) {
    // Labels any failure with the case's name, because every case runs in the same test.
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh, valid floor so that only one field is wrong at a time.
    MeshBytes m = MeshBytes::floor(4.0f, 0.0f);
    c.breakIt(m);
    MemoryDataProvider p(m.bytes());
    CollisionMesh mesh("broken");
    lastError.clear();
    EXPECT_FALSE(mesh.read(p));
    EXPECT_NE(lastError.find("broken"), std::string::npos) << lastError;
    EXPECT_NE(lastError.find(c.expectedInMessage), std::string::npos) << lastError;
    // A refused file leaves no part of the mesh behind.
    EXPECT_EQ(mesh.getTriangleCount(), 0u);
    EXPECT_EQ(mesh.getVertexCount(), 0u);
  }
  // A file shorter than the header.
  MemoryDataProvider shortFile(std::vector<unsigned char>(20, 0));
  CollisionMesh mesh("short");
  EXPECT_FALSE(mesh.read(shortFile));
  EXPECT_NE(lastError.find("header"), std::string::npos) << lastError;
  Log::setSink(previous);
}

// CollisionMeshCache is a process-wide singleton, so its state is shared between tests. SetUp
// empties it and points it at a temporary root; TearDown empties it again and puts back the
// "data/mesh/" root and the scene setting, which the sample-mesh test depends on.
class CollisionMeshCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs in separate processes from sharing a folder, and the trailing
    // slash lets folder names be appended directly.
    root = (std::filesystem::temp_directory_path() /
            ("nerith_meshcache_" + std::to_string(::getpid())))
               .string() + "/";
    std::filesystem::create_directories(root + "default");
    std::filesystem::create_directories(root + "scene1");
    cache.setRoot(root);
    cache.clearForTests();
  }
  void TearDown() override {
    cache.clearForTests();
    cache.setRoot("data/mesh/");
    cache.clearSceneOverride();
    std::filesystem::remove_all(root);
  }
  std::string root;
  CollisionMeshCache& cache = CollisionMeshCache::get();
};

// Each file is a floor at a different height, so vertices[1], the y of the first vertex, shows
// which file was read: 1 for the scene rock, 7 for the default rock and 3 for the wall.
TEST_F(CollisionMeshCacheTest, SceneFolderFirstThenDefaultOnceEach) {
  MeshBytes::floor(2.0f, 1.0f).writeTo(root + "scene1/rock.collisionmesh");
  MeshBytes::floor(2.0f, 7.0f).writeTo(root + "default/rock.collisionmesh");
  MeshBytes::floor(2.0f, 3.0f).writeTo(root + "default/wall.collisionmesh");

  cache.setCurrentSceneName("scene1");
  CollisionMesh* rock = cache.getMesh("rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_FLOAT_EQ(rock->getVertices()[1], 1.0f);
  EXPECT_EQ(rock->getName(), "rock");
  // Once the scene file is deleted, only a cached copy could still return the same pointer.
  std::filesystem::remove(root + "scene1/rock.collisionmesh");
  EXPECT_EQ(cache.getMesh("rock"), rock) << "a cached mesh is not read again";

  // "wall" exists only in the default folder, so scene1, scene2 (which has no folder) and the
  // empty scene name all fall back to it. The final size of 2 shows the wall is stored once for
  // all three scene names.
  for (const char* scene : {"scene1", "scene2", ""}) {
    cache.setCurrentSceneName(scene);
    CollisionMesh* wall = cache.getMesh("wall");
    ASSERT_NE(wall, nullptr) << scene;
    EXPECT_FLOAT_EQ(wall->getVertices()[1], 3.0f);
  }
  EXPECT_EQ(cache.size(), 2u);
}

// Looking up "late" before its file exists returns null, and the same lookup succeeds once the
// file is written, so a miss is not remembered. The scene's crate is version 3 and is refused; the
// default crate at height 9 is served instead, and the logged error names the scene file.
TEST_F(CollisionMeshCacheTest, FailuresAreNotCachedAndABrokenSceneFileFallsBackToDefault) {
  cache.setCurrentSceneName("scene1");
  Log::Sink previous = Log::setSink(captureSink);
  EXPECT_EQ(cache.getMesh("late"), nullptr);
  MeshBytes::floor(2.0f, 5.0f).writeTo(root + "default/late.collisionmesh");
  ASSERT_NE(cache.getMesh("late"), nullptr) << "a failed name is tried again";

  MeshBytes broken = MeshBytes::floor(2.0f, 0.0f);
  broken.version = 3;
  broken.writeTo(root + "scene1/crate.collisionmesh");
  MeshBytes::floor(2.0f, 9.0f).writeTo(root + "default/crate.collisionmesh");
  lastError.clear();
  CollisionMesh* crate = cache.getMesh("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_FLOAT_EQ(crate->getVertices()[1], 9.0f);
  EXPECT_NE(lastError.find("scene1/crate.collisionmesh"), std::string::npos) << lastError;
  Log::setSink(previous);
}

}  // namespace

namespace {

// The meshes the build writes with tools/collisionmesh read back through the cache.
TEST(SampleCollisionMeshes, EveryGeneratedMeshReadsBackWithItsBox) {
  // The terrain has 48 x 48 x 2 = 4608 triangles; the others have 12 each.
  struct Case {
    const char* scene;
    const char* name;
    uint32_t triangles;
    float minY;
    float maxY;
  } cases[] = {
      {"scene0", "terrain", 48 * 48 * 2, -1.5f, 1.5f},
      {"scene0", "floor", 12, -0.5f, 0.0f},  // the drawn ground's slab (tools/scenemeshes)
      {"scene0", "crate", 12, -0.5f, 0.5f},  // only in the default folder
      {"other", "step", 12, 0.0f, 0.25f},
  };
  // Only the default folder holds this crate, so its absence means the meshes were never
  // generated.
  if (!std::filesystem::exists("data/mesh/default/crate.collisionmesh")) {
    GTEST_SKIP() << "sample meshes not generated (build the collision_meshes target)";
  }
  CollisionMeshCache& cache = CollisionMeshCache::get();
  // Starts from an empty cache so that each mesh is read from disk.
  cache.clearForTests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache.setCurrentSceneName(c.scene);
    CollisionMesh* mesh = cache.getMesh(c.name);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTriangleCount(), c.triangles);
    // Allows 1e-4 of slack so that rounding in the generated files does not fail the box bounds.
    EXPECT_GE(mesh->getAabb().min.y, c.minY - 1e-4f);
    EXPECT_LE(mesh->getAabb().max.y, c.maxY + 1e-4f);
  }
  // Leaves the shared cache empty and the scene setting cleared for the tests that follow.
  cache.clearForTests();
  cache.clearSceneOverride();
}

}  // namespace
