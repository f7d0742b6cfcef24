// Cal3D files are checked against their size and skeleton before Cal3D reads
// them: the damaged files below once loaded for ever, read past a buffer,
// threw bad_alloc out of the mesh loader or crashed in the submesh loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/animation/Cal3dFileCheck.h"
#include "game/animation/CoreModelWrapper.h"
#include "tests/game/animation/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the sample file whole, relative to the working directory. A file that cannot be opened
// gives an empty vector, and the size assertions in the tests stop on that.
Bytes readSample(const std::string& name) {
  std::ifstream in("data/animation/hun/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns a copy of b with the four bytes at offset replaced by v, in the machine's byte order.
// Nothing here checks the bounds, so offset + 4 must lie within b.
Bytes withWord(Bytes b, size_t offset, int32_t v) {
  std::memcpy(b.data() + offset, &v, 4);
  return b;
}

// One damaged input: a label for the failure trace, the bytes, and a piece of text that the
// refusal must contain.
struct Case {
  const char* name;
  Bytes bytes;
  const char* reason;
};

// Runs check on each case and requires its message to contain the case's reason. An accepted file
// returns an empty message, in which a non-empty reason is never found, so acceptance fails the
// case.
void expectRefused(const std::vector<Case>& cases, std::string (*check)(const Bytes&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = check(c.bytes);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// The hun skeleton's bone count, passed as the limit on bone ids. Ids 0 to 24 are valid, so
// writing 25 gives the first id out of range.
constexpr int kHunBones = 25;

// Layouts of the sample files (Cal3D 1100): skeleton bone 0 "Bip001" is a
// 7-byte name at 16, its parent at 79, child count at 83, first child at 87;
// animation tracks start at 16 (bone, keyframe count, 31 keyframes of 32 bytes);
// the mesh's first submesh header is at 12 and its first vertex's influence
// count at 76, its first bone id at 80.
TEST(Cal3dFileCheck, SampleFilesPassAndDamagedOnesAreRefused) {
  // The size assertions stop the test before withWord writes at the fixed offsets below into a
  // file that is missing and so empty.
  const Bytes csf = readSample("hun.csf"), caf = readSample("idle.caf"), cmf = readSample("hun.cmf");
  ASSERT_GT(csf.size(), 100u);
  ASSERT_GT(caf.size(), 2000u);
  ASSERT_GT(cmf.size(), 100u);
  EXPECT_EQ(Cal3dFileCheck::checkSkeleton(csf.data(), csf.size()), "");
  EXPECT_EQ(Cal3dFileCheck::checkAnimation(caf.data(), caf.size(), kHunBones), "");
  EXPECT_EQ(Cal3dFileCheck::checkMesh(cmf.data(), cmf.size(), kHunBones), "");

  Bytes unended = csf;
  // The 7-byte name spans bytes 16 to 22, so byte 22 holds its closing zero. Overwriting it leaves
  // a name with no end inside its stated length.
  unended[22] = 'x';  // the name's closing zero
  // A child count of 1 with the first child set to 0 makes bone 0 list itself as its own child.
  Bytes loop = withWord(withWord(csf, 87, 0), 83, 1);
  expectRefused({{"not a skeleton", Bytes(caf.begin(), caf.begin() + 64), "not a Cal3D skeleton"},
                 {"bone count", withWord(csf, 8, 0x7FFFFFFF), "bone count 2147483647"},
                 {"name length", withWord(csf, 12, 0x40000000), "name length"},
                 {"name without end", unended, "has no end"},
                 {"parent", withWord(csf, 79, 25), "parent 25"},
                 {"child out of range", withWord(csf, 87, -3), "child -3"},
                 {"own child", loop, "child 0"},
                 {"cut short", Bytes(csf.begin(), csf.end() - 3), "runs past"}},
                [](const Bytes& b) { return Cal3dFileCheck::checkSkeleton(b.data(), b.size()); });

  // The second-track case keeps the 16-byte header and track 0, which is 8 bytes of bone and count
  // plus 31 keyframes of 32 bytes. It then keeps track 1's 8-byte start and 40 more bytes: 16 + 8
  // + 992 + 8 + 40 = 1064. A zero duration written at offset 8 is refused too.
  expectRefused({{"track count", withWord(caf, 12, 0x7FFFFFFF), "track count 2147483647"},
                 {"keyframe count", withWord(caf, 20, 0x7FFFFFFF), "keyframe count 2147483647"},
                 {"no keyframes", withWord(caf, 20, 0), "keyframe count 0"},
                 {"bone past the skeleton", withWord(caf, 16, kHunBones), "bone 25"},
                 {"second track cut short", Bytes(caf.begin(), caf.begin() + 16 + 8 + 31 * 32 + 8 + 40), "track 1"},
                 {"duration", withWord(caf, 8, 0), "duration"}},
                [](const Bytes& b) { return Cal3dFileCheck::checkAnimation(b.data(), b.size(), kHunBones); });

  // The file ends with the last face's three 4-byte corners, so its first corner sits 12 bytes
  // before the end. The expected message shows that this submesh has 576 vertices, which makes 576
  // one past the last valid index.
  const int32_t firstCorner = static_cast<int32_t>(cmf.size() - 12);
  // 0x10000000 is 268435456 and 0x7FFFFFFF is 2147483647, the numbers that the messages must
  // quote.
  expectRefused({{"submesh count", withWord(cmf, 8, 0x7FFFFFFF), "submesh count 2147483647"},
                 {"vertex count", withWord(cmf, 16, 0x10000000), "vertex count 268435456"},
                 {"texture sets", withWord(cmf, 32, 1000000), "1000000 texture coordinate sets"},
                 {"influence count", withWord(cmf, 76, 0x7FFFFFFF), "influence count"},
                 {"influence bone", withWord(cmf, 80, kHunBones), "bone 25"},
                 {"face corner", withWord(cmf, size_t(firstCorner), 576), "names vertex 576 of 576"},
                 {"cut short", Bytes(cmf.begin(), cmf.end() - 1), "runs past"}},
                [](const Bytes& b) { return Cal3dFileCheck::checkMesh(b.data(), b.size(), kHunBones); });
}

TEST(Cal3dFileCheck, WrappersReportRefusalsAndKeepTheModelAsItWas) {
  TempDir dir;
  // Writes the bytes into the temporary directory and returns the file's path, which the loaders
  // take.
  auto write = [&](const std::string& name, const Bytes& b) {
    return dir.write(name, std::string(b.begin(), b.end()));
  };
  const Bytes csf = readSample("hun.csf"), caf = readSample("idle.caf"), cmf = readSample("hun.cmf");
  CoreModelWrapper model("hun");
  std::string why;
  // A refused skeleton leaves the model without one.
  EXPECT_FALSE(model.loadSkeletonFile(write("bad.csf", withWord(csf, 8, 0x7FFFFFFF)), &why));
  EXPECT_NE(why.find("bone count"), std::string::npos) << why;
  EXPECT_EQ(model.getCoreSkeleton(), nullptr);
  // Animations are checked against the skeleton's bone count, so with no skeleton loaded the load
  // gives -1.
  EXPECT_EQ(model.loadAnimationFile(write("early.caf", caf), "idle", &why), -1) << "no skeleton yet";
  EXPECT_FALSE(model.loadSkeletonFile(dir.path + "absent.csf", &why));
  EXPECT_EQ(why, "cannot be opened");

  ASSERT_TRUE(model.loadSkeletonFile(write("hun.csf", csf), &why)) << why;
  ASSERT_NE(model.getCoreSkeleton(), nullptr);
  EXPECT_EQ(model.loadAnimationFile(write("bad.caf", withWord(caf, 12, 0x7FFFFFFF)), "bad", &why), -1);
  EXPECT_EQ(model.getCoreAnimationCount(), 0);
  EXPECT_FALSE(model.readAnimationFile(write("cut.caf", Bytes(caf.begin(), caf.end() - 5)), &why));
  // Neither refused animation added one, so this first accepted animation gets id 0. The sample
  // has 8 tracks.
  const int id = model.loadAnimationFile(write("idle.caf", caf), "idle", &why);
  ASSERT_EQ(id, 0) << why;
  EXPECT_EQ(model.getCoreAnimationId("idle"), 0);
  EXPECT_EQ(model.getCoreAnimation(id)->getListCoreTrack().size(), 8u);

  // Meshes follow the same pattern. A refusal gives -1 with a reason and adds no mesh, and the
  // good file then gets id 0.
  EXPECT_EQ(model.loadMeshFileChecked(write("bad.cmf", withWord(cmf, 8, 0x7FFFFFFF)), &why), -1);
  EXPECT_NE(why.find("submesh count"), std::string::npos) << why;
  EXPECT_EQ(model.getCoreMeshCount(), 0);
  EXPECT_EQ(model.loadMeshFileChecked(write("hun.cmf", cmf), &why), 0) << why;
}

}  // namespace
