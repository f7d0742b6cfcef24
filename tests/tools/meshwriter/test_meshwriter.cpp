// The mesh writer: vertex packing per type, procedural shapes and
// the OBJ reader all produce meshes that read back with their fronts outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/core/MemoryDataProvider.h"
#include "game/core/CMemoryDataSaver.h"
#include "game/core/DataProvider.h"
#include "game/render/MeshFile.h"
#include "tools/meshwriter/MeshShapes.h"
#include "tools/meshwriter/ObjReader.h"

namespace {

float floatAt(const MeshFile& m, size_t vertex, size_t offset) {
  float f;
  std::memcpy(&f, m.vertices.data() + vertex * m.header.vertexSize + offset, 4);
  return f;
}

// Builds, writes and reads back; returns the mesh as read.
MeshFile roundTrip(const MeshBuilder& b, uint32_t type) {
  MeshFile built, read;
  std::string error;
  EXPECT_TRUE(b.build(type, built, error)) << error;
  CMemoryDataSaver saver;
  EXPECT_TRUE(built.write(saver)) << built.getError();
  MemoryDataProvider source(saver.data(), saver.size());
  EXPECT_TRUE(read.read(source)) << read.getError();
  return read;
}

// Fraction of triangles that are front faces seen from outside: scenes cull
// clockwise faces, so (b - a) x (c - a) must point against the vertex normals.
double frontOutsideFraction(const MeshBuilder& b, const MeshFile& m) {
  size_t good = 0;
  const size_t triangles = m.header.indexCount / 3;
  for (size_t t = 0; t < triangles; ++t) {
    const MeshBuilder::Vertex& a = b.getVertex(m.indexAt(3 * t));
    const MeshBuilder::Vertex& c1 = b.getVertex(m.indexAt(3 * t + 1));
    const MeshBuilder::Vertex& c2 = b.getVertex(m.indexAt(3 * t + 2));
    float e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
      e1[i] = c1.pos[i] - a.pos[i];
      e2[i] = c2.pos[i] - a.pos[i];
    }
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float d = 0;
    for (int i = 0; i < 3; ++i) d += n[i] * (a.normal[i] + c1.normal[i] + c2.normal[i]);
    if (d < 0) ++good;
  }
  return triangles ? double(good) / triangles : 0.0;
}

}  // namespace

TEST(MeshWriter, PacksEachAttributeAtTheOffsetOfItsVertexType) {
  MeshBuilder b;
  MeshBuilder::Vertex v;
  const float values[] = {1, 2, 3, 0, 0, 1, 0.25f, 0.5f, 0.75f, 0.125f, 0.625f, 0.875f, 0, 1, 0, -1};
  std::memcpy(v.pos, values, 12);
  std::memcpy(v.normal, values + 3, 12);
  std::memcpy(v.uv0, values + 6, 8);
  std::memcpy(v.uv1, values + 8, 8);
  std::memcpy(v.uv2, values + 10, 8);
  std::memcpy(v.tangent, values + 12, 16);
  v.weights[0] = 200;
  v.weights[1] = 55;
  v.bones[1] = 2;
  for (int i = 0; i < 3; ++i) b.addVertex(v);
  b.addTriangle(0, 1, 2);
  // Offsets of each attribute in the layout table, -1 where the type lacks it.
  struct Case {
    uint32_t type;
    int normal, uv0, uv1, uv2, tangent;
  };
  const Case cases[] = {
      {1000, -1, -1, -1, -1, -1}, {1001, -1, 12, -1, -1, -1}, {1002, 12, 24, -1, -1, -1},
      {1003, 12, 24, 32, -1, -1}, {1004, 28, 20, -1, -1, 40}, {1010, 12, 24, -1, -1, 32},
      {1011, 12, 24, 48, -1, 32}, {1012, 12, 24, -1, -1, 32}, {1013, 12, 24, 32, 40, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const MeshFile m = roundTrip(b, c.type);
    EXPECT_EQ(m.header.vertexSize, MeshFile::layoutSize(c.type));
    EXPECT_EQ(floatAt(m, 2, 8), 3.0f);
    if (c.normal >= 0) {
      EXPECT_EQ(floatAt(m, 1, c.normal + 8), 1.0f);
    }
    if (c.uv0 >= 0) {
      EXPECT_EQ(floatAt(m, 1, c.uv0 + 4), 0.5f);
    }
    if (c.uv1 >= 0) {
      EXPECT_EQ(floatAt(m, 1, c.uv1), 0.75f);
    }
    if (c.uv2 >= 0) {
      EXPECT_EQ(floatAt(m, 1, c.uv2 + 4), 0.875f);
    }
    if (c.tangent >= 0) {
      EXPECT_EQ(floatAt(m, 1, c.tangent + 12), -1.0f);
    }
    if (c.type == 1004) {
      EXPECT_EQ(m.vertices[12], 200);
      EXPECT_EQ(m.vertices[13], 55);
      EXPECT_EQ(m.vertices[17], 2);
      // The palette covers every bone a weighted vertex of the group names.
      EXPECT_EQ(m.groups[0].bones, (std::vector<uint32_t>{0, 1, 2}));
    }
  }
  MeshFile refused;
  std::string error;
  EXPECT_FALSE(b.build(1007, refused, error));
  EXPECT_NE(error.find("1007"), std::string::npos);
}

TEST(MeshWriter, ShapesReadBackWithTheirBoundsAndFaceOutwards) {
  struct Case {
    const char* name;
    MeshBuilder shape;
    uint32_t type;
    float min[3], max[3];
  };
  const Case cases[] = {
      {"box", MeshShapes::box(2, 1, 4), 1002, {-1, -0.5f, -2}, {1, 0.5f, 2}},
      {"plane", MeshShapes::plane(10, 6, 4), 1003, {-5, 0, -3}, {5, 0, 3}},
      {"sphere", MeshShapes::sphere(0.5f, 24), 1010, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"terrain", MeshShapes::terrain(32, 16, 3, 1), 1011, {-16, 0, -16}, {16, 3, 16}},
      // Blades at 0, 60 and 120 degrees: z reaches 0.3 sin 60.
      {"grass", MeshShapes::grass(0.6f, 0.8f), 1013, {-0.3f, 0, -0.2598076f}, {0.3f, 0.8f, 0.2598076f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshFile m = roundTrip(c.shape, c.type);
    EXPECT_EQ(m.header.vertexType, c.type);
    EXPECT_EQ(m.header.primitiveCount, c.shape.getTriangleCount());
    for (int a = 0; a < 3; ++a) {
      // The terrain's hills stay inside 0..height without reaching both ends exactly.
      const float slack = std::string(c.name) == "terrain" && a == 1 ? 3.0f : 1e-4f;
      EXPECT_NEAR(m.header.boxMin[a], c.min[a], slack);
      EXPECT_NEAR(m.header.boxMax[a], c.max[a], slack);
    }
    EXPECT_EQ(frontOutsideFraction(c.shape, m), 1.0);
    for (size_t i = 0; i < c.shape.getVertexCount(); ++i) {
      const MeshBuilder::Vertex& v = c.shape.getVertex(i);
      const float nn = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
      const float nt = v.normal[0] * v.tangent[0] + v.normal[1] * v.tangent[1] + v.normal[2] * v.tangent[2];
      ASSERT_NEAR(nn, 1.0f, 1e-4f) << "vertex " << i;
      ASSERT_NEAR(nt, 0.0f, 1e-4f) << "vertex " << i;
    }
  }
  // Recomputed normals point away from the ground, not merely along with the winding.
  const MeshBuilder hills = MeshShapes::terrain(32, 16, 3, 1);
  for (size_t i = 0; i < hills.getVertexCount(); ++i) ASSERT_GT(hills.getVertex(i).normal[1], 0.2f) << "vertex " << i;
  EXPECT_EQ(MeshShapes::box(1, 1, 1).getVertexCount(), 24u);
  EXPECT_EQ(MeshShapes::box(1, 1, 1).getTriangleCount(), 12u);
}

TEST(MeshWriter, ObjFacesBecomeLeftHandedGroupsThatFaceOutwards) {
  // A unit square facing +z in OBJ's right-handed space (counter-clockwise seen
  // from +z), split into two materials, with a quad and negative indices.
  const std::string obj =
      "# square\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "usemtl left\n"
      "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
      "usemtl right\n"
      "f 2/1/1 -2/2/-1 -1/3/1\n"
      "f 2//1 6//1 3//1\r\n";
  MeshBuilder b;
  std::string error;
  ASSERT_TRUE(ObjReader::parse(obj, "square.obj", b, error)) << error;
  EXPECT_EQ(b.getTriangleCount(), 4u);
  EXPECT_EQ(b.getVertexCount(), 10u);  // a corner is shared only when position, uv and normal all match
  const MeshFile m = roundTrip(b, MeshFile::VERTEX_PNT);
  ASSERT_EQ(m.groups.size(), 2u);
  EXPECT_EQ(m.groups[0].indexCount, 6u);
  EXPECT_EQ(m.groups[1].firstIndex, 6u);
  EXPECT_EQ(m.groups[1].indexCount, 6u);
  // +z becomes -z, v runs down from the top of the image.
  EXPECT_FLOAT_EQ(b.getVertex(0).normal[2], -1.0f);
  EXPECT_FLOAT_EQ(b.getVertex(0).uv0[1], 1.0f);
  EXPECT_EQ(frontOutsideFraction(b, m), 1.0);

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "bad.obj:3: face index 3 is out of range"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 x\n", "bad.obj:4: bad face corner \"x\""},
      {"v 0 0\n", "bad.obj:1: needs three numbers"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "bad.obj:3: a face needs at least three corners"},
      {"v 0 0 0\nvt 0 0\nf 1/2 1/1 1/1\n", "bad.obj:3: face index 2 is out of range"},
      {"# nothing\n", "bad.obj: has no faces"},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.text);
    MeshBuilder out;
    EXPECT_FALSE(ObjReader::parse(c.text, "bad.obj", out, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_FALSE(ObjReader::read("tests/data/no_such_file.obj", b, error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}
