// The .mesh format: what the writer emits reads back byte for byte for every
// vertex type, and damaged files are refused with a message naming the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/MemoryDataProvider.h"
#include "game/core/CFileDataSaver.h"
#include "game/core/CMemoryDataSaver.h"
#include "game/core/DataProvider.h"
#include "game/core/FileDataProvider.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"
#include "game/render/MeshFile.h"

namespace {

// A small mesh of the given type: a grid of quads split into two groups, with
// every vertex byte distinct so a shifted or swapped block shows.
MeshFile makeMesh(uint32_t type, uint32_t indexSize = 2, bool indexed = true, uint32_t version = 4) {
  MeshFile mesh;
  mesh.header.version = version;
  mesh.header.vertexType = type;
  // The stride comes from the type's layout size, so each vertex type gets its own vertex block
  // length; for example, type 1002 gives 32 bytes and 9 × 32 = 288.
  mesh.header.vertexSize = MeshFile::layoutSize(type);
  mesh.header.indexSize = indexSize;
  const uint32_t vertexCount = 9;
  mesh.vertices.resize(size_t(vertexCount) * mesh.header.vertexSize);
  // Each byte is set to i*7+3, truncated to 8 bits (byte 0 is 3, byte 1 is 10). The loop below
  // then overwrites the first 12 bytes of each vertex with its position.
  for (size_t i = 0; i < mesh.vertices.size(); ++i) mesh.vertices[i] = static_cast<uint8_t>(i * 7 + 3);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    // Vertex v sits at column v%3 and row v/3. Vertex 0 is (-1, 0, 0) and vertex 8 is (1, 4, -2),
    // which gives the box x -1..1, y 0..4, z -2..0 that later tests check.
    const float p[3] = {float(v % 3) - 1.0f, 0.5f * float(v), -float(v / 3)};
    std::memcpy(mesh.vertices.data() + size_t(v) * mesh.header.vertexSize, p, sizeof p);
  }
  if (indexed) {
    // These are the four quads of the 3×3 vertex grid. Each one is split into the triangles
    // (q0,q1,q2) and (q0,q2,q3), so there are 24 indices.
    const uint32_t quads[4][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
    std::vector<uint32_t> list;
    for (const auto& q : quads) list.insert(list.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    mesh.indices.resize(list.size() * indexSize);
    // This copies the first indexSize bytes of each 32-bit value, which are its low bytes on a
    // little-endian host. Every value here is below 9, so 2-byte indices lose nothing.
    for (size_t i = 0; i < list.size(); ++i) std::memcpy(mesh.indices.data() + i * indexSize, &list[i], indexSize);
    // Group a covers indices 0..11 and group b covers 12..23, so each group holds two quads.
    MeshFile::Group a, b;
    a.firstIndex = 0;
    a.indexCount = 12;
    b.firstIndex = 12;
    b.indexCount = 12;
    // Bone lists are given only to versions whose group records carry them. The writer refuses a
    // version-3 mesh that has bones ("cannot hold").
    if (version >= MeshFile::BONES_VERSION) {
      a.bones = {0, 3, 7};
      b.bones = {2};
    }
    mesh.groups = {a, b};
  }
  // The derived header words (counts, box) are filled from the vectors here. Without this call the
  // writer refuses the mesh, as the "counts not updated" case shows.
  mesh.updateHeader();
  return mesh;
}

std::vector<uint8_t> toBytes(MeshFile& mesh) {
  CMemoryDataSaver saver;
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
  // void. On failure the error text is attached and whatever bytes were produced are still
  // returned.
  EXPECT_TRUE(mesh.write(saver)) << mesh.getError();
  return std::vector<uint8_t>(saver.data(), saver.data() + saver.size());
}

// memcpy reads a host-order word at any offset, with no alignment or aliasing trouble.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }

void expectSameMesh(const MeshFile& a, const MeshFile& b) {
  // The header is compared as raw bytes, so any differing field, including box floats and unnamed
  // words, fails the test.
  EXPECT_EQ(0, std::memcmp(&a.header, &b.header, sizeof a.header));
  ASSERT_EQ(a.groups.size(), b.groups.size());
  for (size_t g = 0; g < a.groups.size(); ++g) {
    EXPECT_EQ(a.groups[g].firstIndex, b.groups[g].firstIndex);
    EXPECT_EQ(a.groups[g].indexCount, b.groups[g].indexCount);
    EXPECT_EQ(a.groups[g].bones, b.groups[g].bones);
  }
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.indices, b.indices);
}

}  // namespace

TEST(MeshFile, EveryAcceptedVertexTypeRoundTrips) {
  struct Case {
    uint32_t type, size;
  };
  // These are the nine accepted types, each paired with the vertex size its layout must report.
  const Case cases[] = {{1000, 12}, {1001, 20}, {1002, 32}, {1003, 40}, {1004, 56},
                        {1010, 48}, {1011, 56}, {1012, 48}, {1013, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_TRUE(MeshFile::isAcceptedVertexType(c.type));
    EXPECT_EQ(MeshFile::layoutSize(c.type), c.size);
    MeshFile written = makeMesh(c.type);
    const std::vector<uint8_t> bytes = toBytes(written);
    // Header, two groups of (first, count, bone count, bones), vertices, indices, closing magic.
    EXPECT_EQ(bytes.size(), 72u + (12 + 12) + (12 + 4) + 9 * c.size + 24 * 2 + 4);
    // For type 1000 (12-byte vertices) the expected size is 72 + 24 + 16 + 108 + 48 + 4 = 272
    // bytes.
    MemoryDataProvider source(bytes, "grid.mesh");
    MeshFile read;
    ASSERT_TRUE(read.read(source)) << read.getError();
    expectSameMesh(written, read);
  }
}

TEST(MeshFile, HeaderAndLayoutAreWhereTheFormatPutsThem) {
  // The fixed offsets below hold for this mesh: 9 vertices of 32 bytes, 24 two-byte indices, and
  // two version-4 groups.
  MeshFile mesh = makeMesh(MeshFile::VERTEX_PNT);
  const std::vector<uint8_t> bytes = toBytes(mesh);
  const struct {
    size_t offset;
    uint32_t value;
  } words[] = {
      {0x00, 0x2233EE11},
      {0x04, 4},
      {0x08, 8},
      {0x0C, 9},
      {0x10, 1002},
      {0x14, 32},
      {0x18, 2},
      {0x1C, 4},
      {0x20, 24},
      {0x24, 0},
      {0x28, 2},
      {0x44, 0x2233EE11},
      {72, 0},
      {76, 12},
      {80, 3},
      {84, 0},
      {88, 3},
      {92, 7},
      {96, 12},
      {100, 12},
      {104, 1},
      {108, 2},
      {bytes.size() - 4, 0x2233EE11},
  };
  // The header is 72 bytes, ending with the magic at 0x44. Group a's record starts at 72 (first 0,
  // count 12, 3 bones: 0, 3, 7) and group b's at 96 (first 12, count 12, 1 bone: 2). The primitive
  // count at 0x08 is 24 / 3 = 8.
  for (const auto& w : words) EXPECT_EQ(wordAt(bytes, w.offset), w.value) << "offset " << w.offset;
  // Box from the positions: x -1..1, y 0..4, z -2..0.
  const float box[6] = {-1, 0, -2, 1, 4, 0};
  for (int i = 0; i < 6; ++i) {
    float f;
    // The six box floats start at 0x2C, min corner first, and fill the gap up to the second magic
    // at 0x44.
    std::memcpy(&f, bytes.data() + 0x2C + 4 * i, 4);
    EXPECT_FLOAT_EQ(f, box[i]) << "box word " << i;
  }
  // Vertices begin right after the groups: 72 + 24 + 16 = 112.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 112, mesh.vertices.data(), mesh.vertices.size()));
  const AABB bounds = mesh.getBounds();
  EXPECT_FLOAT_EQ(bounds.max.y, 4.0f);
}

TEST(MeshFile, VersionsIndexSizesAndUnindexedMeshesRead) {
  struct Case {
    const char* name;
    uint32_t version, indexSize;
    bool indexed;
    size_t groupBytes;
  };
  // Versions 2 and 3 store each group as two words (2 × 8 = 16 bytes). Version 4 adds a bone count
  // and bones (24 + 16 = 40).
  const Case cases[] = {
      {"version 2: groups of two words", 2, 2, true, 16},
      {"version 3: groups of two words", 3, 2, true, 16},
      {"version 4: bone lists", 4, 2, true, 40},
      {"32-bit indices", 4, 4, true, 40},
      {"no index block", 4, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When the mesh is unindexed, makeMesh builds no groups either, so the group bytes are 0.
    MeshFile written = makeMesh(MeshFile::VERTEX_PNTT, c.indexSize, c.indexed, c.version);
    const std::vector<uint8_t> bytes = toBytes(written);
    const size_t indexBytes = c.indexed ? 24 * c.indexSize : 0;
    EXPECT_EQ(bytes.size(), 72 + c.groupBytes + 9 * 40 + indexBytes + 4);
    EXPECT_EQ(wordAt(bytes, bytes.size() - 4), MeshFile::MAGIC);
    MemoryDataProvider source(bytes, "v.mesh");
    MeshFile read;
    ASSERT_TRUE(read.read(source)) << read.getError();
    expectSameMesh(written, read);
    // The primitive count is indices / 3 when indexed (24 → 8) and vertices / 3 otherwise (9 → 3).
    EXPECT_EQ(read.header.primitiveCount, c.indexed ? 8u : 3u);
    if (c.indexed) {
      // Index 23 is the last corner of quad {4,5,8,7}'s second triangle (4, 8, 7), so it reads
      // back as 7.
      EXPECT_EQ(read.indexAt(23), 7u);
    }
  }
}

TEST(MeshFile, FilesOnDiskRoundTripThroughTheByteSinksAndSources) {
  // The process id in the name keeps concurrent test runs from sharing one file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("nerith_mesh_" + std::to_string(::getpid()) + ".mesh")).string();
  MeshFile written = makeMesh(MeshFile::VERTEX_VEGETATION, 4);
  {
    CFileDataSaver saver(path);
    ASSERT_TRUE(written.write(saver)) << written.getError();
    ASSERT_TRUE(saver.close());
  }
  FileDataProvider source(path);
  MeshFile read;
  ASSERT_TRUE(read.read(source)) << read.getError();
  expectSameMesh(written, read);
  std::filesystem::remove(path);

  // Reading again into the same object, now from a removed path, must fail with an error that
  // names the path.
  FileDataProvider missing(path);
  EXPECT_FALSE(read.read(missing));
  EXPECT_NE(read.getError().find(path), std::string::npos);
}

TEST(MeshFile, DamagedFilesAreRefusedWithAClearMessage) {
  MeshFile good = makeMesh(MeshFile::VERTEX_PNT);
  const std::vector<uint8_t> base = toBytes(good);
  const size_t groupsEnd = 72 + 24 + 16;
  const size_t verticesEnd = groupsEnd + 9 * 32;
  using Edit = std::vector<uint8_t> (*)(std::vector<uint8_t>);
  // Each case edits a copy of the good bytes through a captureless lambda, which converts to the
  // plain function pointer Edit.
  struct Case {
    const char* name;
    Edit edit;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, "header is invalid"},
      {"short header", [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + 40); },
       "header is invalid"},
      {"wrong first magic",
       [](std::vector<uint8_t> b) {
         // This is the magic with its bytes reversed.
         putWord(b, 0, 0x11EE3322);
         return b;
       },
       "header is invalid"},
      {"wrong second magic",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x44, 0);
         return b;
       },
       "header is invalid"},
      {"version 1",
       [](std::vector<uint8_t> b) {
         // Version 1 is below the oldest version the reader takes.
         putWord(b, 4, 1);
         return b;
       },
       "version 1"},
      {"type 1005",
       [](std::vector<uint8_t> b) {
         // Types 1005, 1007 and 1009 fall between accepted ranges. Types 999 and 1014 lie just
         // outside the lowest and highest accepted values.
         putWord(b, 0x10, 1005);
         return b;
       },
       "vertex type 1005"},
      {"type 1007",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x10, 1007);
         return b;
       },
       "vertex type 1007"},
      {"type 1009",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x10, 1009);
         return b;
       },
       "vertex type 1009"},
      {"type 999",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x10, 999);
         return b;
       },
       "vertex type 999"},
      {"type 1014",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x10, 1014);
         return b;
       },
       "vertex type 1014"},
      {"group count past the end",
       [](std::vector<uint8_t> b) {
         // A huge group count must be weighed against the bytes left in the file, not used to size
         // a buffer.
         putWord(b, 0x28, 0x7FFFFFFF);
         return b;
       },
       "runs past the end"},
      {"bone count past the end",
       [](std::vector<uint8_t> b) {
         // Offset 80 is group 0's bone count (72 + 8).
         putWord(b, 80, 0xFFFFFFFF);
         return b;
       },
       "group 0 of 2 runs past the end"},
      {"vertex count past the end",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x0C, 0xFFFFFFFF);
         return b;
       },
       "vertex count 4294967295"},
      {"index count past the end",
       [](std::vector<uint8_t> b) {
         // 4000 two-byte indices need 8000 bytes, far more than the file holds.
         putWord(b, 0x20, 4000);
         return b;
       },
       "index count 4000"},
      {"cut inside the vertices",
       [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + 72 + 24 + 16 + 100); },
       "runs past the end"},
      {"missing closing magic",
       [](std::vector<uint8_t> b) {
         b.resize(b.size() - 4);
         return b;
       },
       "closing magic is missing"},
      {"wrong closing magic",
       [](std::vector<uint8_t> b) {
         putWord(b, b.size() - 4, 0x2233EE12);
         return b;
       },
       "closing magic is 0x2233EE12"},
      {"index past the vertices",
       [](std::vector<uint8_t> b) {
         // Byte 406 is the low byte of the fourth index (position 3, value 0). Setting it to 9
         // points one past the last of the 9 vertices.
         b[72 + 24 + 16 + 9 * 32 + 6] = 9;
         return b;
       },
       "past vertex count 9"},
      {"group past the indices",
       [](std::vector<uint8_t> b) {
         // Offset 100 is group 1's index count. With 13 the group spans 12..25, beyond the 24
         // indices.
         putWord(b, 100, 13);
         return b;
       },
       "group 1 covers indices 12 to 25"},
      {"vertex size below the layout",
       [](std::vector<uint8_t> b) {
         // 24 is smaller than the 32 bytes the VERTEX_PNT layout needs.
         putWord(b, 0x14, 24);
         return b;
       },
       "smaller than the 32 bytes"},
      {"index size 3",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x18, 3);
         return b;
       },
       "index size 3"},
      {"too many primitives",
       [](std::vector<uint8_t> b) {
         // Nine primitives at three indices each need 27 indices, and only 24 are stored.
         putWord(b, 0x08, 9);
         return b;
       },
       "primitive count 9 needs 27 indices"},
      {"unknown primitive type",
       [](std::vector<uint8_t> b) {
         putWord(b, 0x1C, 77);
         return b;
       },
       "primitive type 77"},
  };
  ASSERT_EQ(verticesEnd + 48 + 4, base.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDataProvider source(c.edit(base), "data/mesh/scene0/rock.mesh");
    MeshFile mesh;
    EXPECT_FALSE(mesh.read(source));
    // Every message is prefixed with "mesh <name>: ", where the name is the one given to the
    // provider.
    EXPECT_NE(mesh.getError().find("mesh data/mesh/scene0/rock.mesh: "), std::string::npos) << mesh.getError();
    EXPECT_NE(mesh.getError().find(c.message), std::string::npos) << mesh.getError();
    // A refused read leaves the mesh without vertices or groups.
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.groups.empty());
  }
}

TEST(MeshFile, WriterRefusesMeshesItCouldNotReadBack) {
  struct Case {
    const char* name;
    void (*damage)(MeshFile&);
    const char* message;
  };
  const Case cases[] = {
      {"index past the vertices", [](MeshFile& m) { m.indices[0] = 200; }, "past vertex count"},
      {"refused type", [](MeshFile& m) { m.header.vertexType = 1006; }, "vertex type 1006"},
      {"counts not updated", [](MeshFile& m) { m.vertices.resize(m.vertices.size() + 32); }, "vertex block holds"},
      {"bones in version 3", [](MeshFile& m) { m.header.version = 3; }, "cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshFile mesh = makeMesh(MeshFile::VERTEX_PNT);
    c.damage(mesh);
    CMemoryDataSaver saver;
    EXPECT_FALSE(mesh.write(saver));
    // Checks run before anything is written: the saver stays empty, and the error names the saver
    // instead of a file.
    EXPECT_EQ(saver.size(), 0u);
    EXPECT_NE(mesh.getError().find("memory_data_saver"), std::string::npos) << mesh.getError();
    EXPECT_NE(mesh.getError().find(c.message), std::string::npos) << mesh.getError();
  }
}

TEST(MeshFile, EveryTruncationIsRefused) {
  MeshFile mesh = makeMesh(MeshFile::VERTEX_SKINNED);
  const std::vector<uint8_t> bytes = toBytes(mesh);
  // Every proper prefix, from 0 bytes up to one short of the full file, must be refused. The
  // closing magic means no cut can pass for a complete file.
  for (size_t length = 0; length < bytes.size(); ++length) {
    MemoryDataProvider source(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), "cut.mesh");
    MeshFile read;
    EXPECT_FALSE(read.read(source)) << "length " << length;
  }
}

namespace {
// Log lines are collected here through the sink below, so the test can count and search what
// Mesh::load reports.
std::vector<std::string> g_logged;
void recordLog(LogLevel, const char* text) { g_logged.push_back(text); }
}  // namespace

// Mesh::load reads through MeshFile with no reader installed: tests and tools
// get the same checks as the game.
TEST(MeshFile, LoadsIntoTheRenderMeshAndReportsOnlyDamagedFiles) {
  MeshFile written = makeMesh(MeshFile::VERTEX_SKINNED, 4);
  const std::vector<uint8_t> bytes = toBytes(written);
  std::vector<uint8_t> damaged = bytes;
  // Zeroing the closing magic damages only the last word, so everything up to it still parses.
  putWord(damaged, damaged.size() - 4, 0);
  // The previous sink is kept so it can be put back at the end of the test.
  const Log::Sink previous = Log::setSink(recordLog);

  Mesh mesh;
  MemoryDataProvider good(bytes, "good.mesh");
  g_logged.clear();
  ASSERT_TRUE(mesh.load(good));
  EXPECT_TRUE(mesh.hasBuffers());
  // 72 is the header's size in bytes.
  EXPECT_EQ(0, std::memcmp(&mesh.getHeader(), &written.header, 72));
  ASSERT_EQ(mesh.getGroupCount(), 2);
  EXPECT_EQ(mesh.getGroups()[1].firstIndex, 12u);
  // Group 0's bones are the {0, 3, 7} that makeMesh gives version-4 meshes.
  EXPECT_EQ(mesh.getGroups()[0].boneIds, (std::vector<uint32_t>{0, 3, 7}));
  EXPECT_EQ(mesh.getVertexData(), written.vertices);
  EXPECT_EQ(mesh.getIndexData(), written.indices);
  // Vertices 6 to 8 sit at z = -2, the box's minimum.
  EXPECT_FLOAT_EQ(mesh.getBounds().min.z, -2.0f);
  // A good load writes nothing to the log.
  EXPECT_TRUE(g_logged.empty());

  Mesh broken;
  MemoryDataProvider bad(damaged, "bad.mesh");
  // A failed load leaves no buffers and logs exactly one line, prefixed with the provider's name.
  EXPECT_FALSE(broken.load(bad));
  EXPECT_FALSE(broken.hasBuffers());
  ASSERT_EQ(g_logged.size(), 1u);
  EXPECT_NE(g_logged[0].find("mesh bad.mesh: closing magic"), std::string::npos) << g_logged[0];

  // A file that is not there is the normal way to the fallback folder: no message.
  Mesh absent;
  FileDataProvider missing("tests/data/no_such.mesh");
  EXPECT_FALSE(absent.load(missing));
  // The count stays at one, so the missing file added no line.
  EXPECT_EQ(g_logged.size(), 1u);

  // What the old fallback reader let through or paid for.
  struct Case {
    uint32_t offset, value;
    const char* message;
  } const cases[] = {
      {0x08, 1000, "primitive count 1000"},
      {0x14, 8, "vertex size 8 is smaller"},
      {0x0C, 0x7FFFFFFF, "runs past the end of the file"},  // refused before any allocation
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> edited = bytes;
    putWord(edited, c.offset, c.value);
    MemoryDataProvider source(edited, "edited.mesh");
    Mesh refused;
    g_logged.clear();
    EXPECT_FALSE(refused.load(source)) << c.message;
    EXPECT_FALSE(refused.hasBuffers());
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find(c.message), std::string::npos) << g_logged[0];
  }
  Log::setSink(previous);
}
