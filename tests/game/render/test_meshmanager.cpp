// The mesh cache's folders and fallbacks, and the reader's refusal of bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/core/FileDataProvider.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"
#include "game/render/MeshFile.h"
#include "game/render/MeshManager.h"
#include "tests/game/render/RenderFixtures.h"

namespace {

// This counts calls to the installed reader, so tests can tell a cache hit from a disk read. SetUp
// resets it.
int g_reads = 0;
bool countingReader(Mesh& mesh, DataProvider& src) {
  ++g_reads;
  // The counting reader still delegates to MeshFile::loadInto, so counted reads get the full
  // format checks.
  return MeshFile::loadInto(mesh, src);
}

// These append host-order bytes, matching what the reader expects on the same machine.
void put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void putF(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// A version-4 triangle mesh whose box is [-size, size]^3; indexCount 0 makes it non-indexed.
std::string meshBytes(float size, bool indexed = true) {
  std::string b;
  const uint32_t indexCount = indexed ? 3 : 0;
  // Header words in order: magic, version 4, primitive count 1, vertex count 3, type 1000, vertex
  // size 12, index size 2. Then come the word at 0x1C, index count, the word at 0x24, and group
  // count 1.
  put32(b, 0x2233EE11u); put32(b, 4); put32(b, 1); put32(b, 3); put32(b, 1000); put32(b, 12); put32(b, 2);
  put32(b, 4); put32(b, indexCount); put32(b, 0); put32(b, 1);
  // The box corners fill 0x2C..0x43, and the second magic follows at 0x44 to close the 72-byte
  // header.
  for (int i = 0; i < 3; ++i) putF(b, -size);
  for (int i = 0; i < 3; ++i) putF(b, size);
  put32(b, 0x2233EE11u);
  put32(b, 0); put32(b, indexCount); put32(b, 1); put32(b, 7);   // group: first 0, count, one bone (7)
  // 9 floats are three 12-byte type-1000 vertices.
  for (int i = 0; i < 9; ++i) putF(b, float(i));
  if (indexed) {
    const uint16_t idx[3] = {0, 1, 2};
    // Three 2-byte indices, 6 bytes in all.
    b.append(reinterpret_cast<const char*>(idx), 6);
  }
  put32(b, 0x2233EE11u);
  return b;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE is allowed here because the helper returns void. On failure it returns before
  // writing.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class MeshManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/meshmgrXXXXXX";
    // mkdtemp makes a fresh directory per test, so tests never see each other's files.
    root = std::string(mkdtemp(tmpl)) + "/";
    mkdir((root + "scene0").c_str(), 0755);
    mkdir((root + "default").c_str(), 0755);
    // Only rock exists in both folders, with different box sizes (1 and 2), so the test can tell
    // which file was read.
    writeFile(root + "scene0/rock.mesh", meshBytes(1.0f));
    writeFile(root + "default/rock.mesh", meshBytes(2.0f));
    writeFile(root + "default/tree.mesh", meshBytes(3.0f));
    writeFile(root + "default/strip.mesh", meshBytes(4.0f, false));
    mgr.setRoot(root);
    mgr.setSceneName("scene0");
    g_reads = 0;
    // The counting reader and a silent log sink are installed for each test. TearDown removes both
    // and deletes the directory.
    Mesh::setReader(countingReader);
    Log::setSink([](LogLevel, const char*) {});
  }
  void TearDown() override {
    Mesh::setReader(nullptr);
    Log::setSink(nullptr);
    std::system(("rm -rf " + root).c_str());
  }
  std::string root;
  MeshManager mgr;
};

}  // namespace

TEST_F(MeshManagerTest, SceneFolderFirstThenDefaultThenAnEmptyMeshNeverRetried) {
  // A name found in neither folder still yields a Mesh with no buffers and no read.
  struct Case { const char* name; float boxMax; bool loaded; int reads; } cases[] = {
      {"rock", 1.0f, true, 1},   // both folders: the scene's wins
      {"tree", 3.0f, true, 1},   // default only
      {"ghost", 0.0f, false, 0}, // neither: nothing to read
  };
  for (const Case& c : cases) {
    g_reads = 0;
    Mesh* first = mgr.getMesh(c.name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hasBuffers(), c.loaded) << c.name;
    EXPECT_EQ(g_reads, c.reads) << c.name;
    if (c.loaded) {
      EXPECT_FLOAT_EQ(first->getBounds().max.x, c.boxMax) << c.name;
    }
    EXPECT_EQ(first->getName(), c.name);
    // Asked again: the same object, no disk access.
    EXPECT_EQ(mgr.getMesh(c.name), first) << c.name;
    EXPECT_EQ(g_reads, c.reads) << c.name;
  }
  // The empty mesh draws nothing.
  fixtures::RecordingBackend fx;
  fixtures::ScopedBackend installed(&fx);
  mgr.getMesh("ghost")->render();
  mgr.getMesh("ghost")->renderGroup(0);
  // Neither render nor renderGroup on the empty mesh reaches the backend.
  EXPECT_TRUE(fx.draws.empty() && fx.binds.empty() && fx.wholeDraws.empty());
}

TEST_F(MeshManagerTest, AddMeshReplacesTheEntryAndKeepsTheEarlierInTheList) {
  Mesh* a = new Mesh;
  Mesh* b = new Mesh;
  mgr.addMesh("hero", a);
  mgr.addMesh("hero", b);
  // The name now resolves to the latest mesh, yet getAddedMeshes keeps both in the order they were
  // added.
  EXPECT_EQ(mgr.getMesh("hero"), b);
  EXPECT_EQ(b->getName(), "hero");
  ASSERT_EQ(mgr.getAddedMeshes().size(), 2u);
  EXPECT_EQ(mgr.getAddedMeshes()[0], a);
  // addMesh takes given objects and never touches the disk.
  EXPECT_EQ(g_reads, 0);
}

// Every level load builds its characters again: the same model file is read once,
// not once more (with its GPU buffers) per title -> level -> title cycle.
TEST_F(MeshManagerTest, LoadNamedReadsAFileOnceHoweverOftenLevelsAskForIt) {
  const std::string hero = root + "default/tree.mesh", other = root + "default/rock.mesh";
  bool ok = false;
  Mesh* first = mgr.loadNamed("hero", hero, &ok);
  EXPECT_TRUE(ok);
  for (int level = 0; level < 3; ++level) {
    ok = false;
    EXPECT_EQ(mgr.loadNamed("hero", hero, &ok), first);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(mgr.getAddedMeshes().size(), 1u);
  EXPECT_EQ(mgr.getMesh("hero"), first);
  // Another file under the name is read; a file that does not read says so each time it is asked for.
  Mesh* second = mgr.loadNamed("hero", other, &ok);
  EXPECT_NE(second, first);
  EXPECT_TRUE(ok);
  EXPECT_EQ(g_reads, 2);
  for (int level = 0; level < 2; ++level) {
    ok = true;
    mgr.loadNamed("ghost", root + "missing.mesh", &ok);
    EXPECT_FALSE(ok);
  }
  // hero's two files make two entries. The two failing ghost calls add one between them, giving
  // three.
  EXPECT_EQ(mgr.getAddedMeshes().size(), 3u);
}

TEST_F(MeshManagerTest, ReadsGroupsBonesAndFixedFormat) {
  Mesh* strip = mgr.getMesh("strip");
  ASSERT_TRUE(strip->hasBuffers());
  // strip.mesh was written with index count 0.
  EXPECT_EQ(strip->getHeader().indexCount, 0u);
  EXPECT_EQ(strip->getFixedFormat(), 0x002u);
  ASSERT_EQ(strip->getGroupCount(), 1);
  EXPECT_EQ(strip->getGroups()[0].boneIds, std::vector<uint32_t>{7});
}

// This runs without the fixture, so Mesh::load uses whatever reader is set at the time.
TEST(MeshReader, RefusesEveryTruncationAndBrokenCount) {
  Log::setSink([](LogLevel, const char*) {});
  const std::string good = meshBytes(1.0f);
  const std::string path = "/tmp/mesh_reader_case.mesh";
  auto loads = [&](const std::string& bytes) {
    writeFile(path, bytes);
    FileDataProvider src(path);
    Mesh m;
    const bool ok = m.load(src);
    // Success and the presence of buffers must always agree.
    EXPECT_EQ(ok, m.hasBuffers());
    return ok;
  };
  EXPECT_TRUE(loads(good));
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(loads(good.substr(0, cut))) << "cut at " << cut;

  struct Patch { size_t offset; uint32_t value; const char* what; } patches[] = {
      {0x00, 0, "magic"},          {0x04, 1, "version"},           {0x10, 1005, "vertex type"},
      {0x14, 0, "vertex size"},    {0x44, 0, "header end magic"},  {72 + 4, 9, "group past the indices"},
      {72 + 8, 100000, "bone count"}, {0x0C, 1u << 30, "vertex count"}, {0x0C, 2, "index beyond the vertices"},
  };
  for (const Patch& p : patches) {
    std::string bad = good;
    std::memcpy(&bad[p.offset], &p.value, 4);
    EXPECT_FALSE(loads(bad)) << p.what;
  }
  std::remove(path.c_str());
  Log::setSink(nullptr);
}
