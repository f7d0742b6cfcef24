#include "tools/meshwriter/MeshShapes.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

MeshBuilder::Vertex makeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  MeshBuilder::Vertex vx;
  vx.pos[0] = x;
  vx.pos[1] = y;
  vx.pos[2] = z;
  vx.normal[0] = nx;
  vx.normal[1] = ny;
  vx.normal[2] = nz;
  vx.uv0[0] = u;
  vx.uv0[1] = v;
  vx.uv1[0] = u;
  vx.uv1[1] = v;
  return vx;
}

// Adds the quad a b c d, given clockwise as seen from its front, as two
// triangles wound the other way round: the front winding of the engine.
void quad(MeshBuilder& b, uint32_t a, uint32_t c1, uint32_t c2, uint32_t d) {
  b.addTriangle(a, c2, c1);
  b.addTriangle(a, d, c2);
}

}  // namespace

MeshBuilder MeshShapes::box(float sx, float sy, float sz) {
  MeshBuilder b;
  const float h[3] = {sx / 2, sy / 2, sz / 2};
  // For each face: the normal axis and sign, then the two in-face axes (u right, v up as seen from outside).
  struct Face {
    int n;
    float s;
    int u;
    float us;
    int v;
  };
  const Face faces[6] = {{0, 1, 2, 1, 1},  {0, -1, 2, -1, 1}, {1, 1, 0, 1, 2},
                         {1, -1, 0, 1, 2}, {2, 1, 0, -1, 1},  {2, -1, 0, 1, 1}};
  for (const Face& f : faces) {
    uint32_t ids[4];
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
      float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
      p[f.n] = f.s * h[f.n];
      n[f.n] = f.s;
      p[f.u] = corners[k][0] * f.us * h[f.u];
      p[f.v] = corners[k][1] * h[f.v];
      ids[k] = b.addVertex(
          makeVertex(p[0], p[1], p[2], n[0], n[1], n[2], (corners[k][0] + 1) / 2, (1 - corners[k][1]) / 2));
    }
    // Order the corners clockwise seen from outside ((b - a) x (c - a) outwards) whatever the axes above.
    const MeshBuilder::Vertex& a = b.getVertex(ids[0]);
    const MeshBuilder::Vertex& c = b.getVertex(ids[1]);
    const MeshBuilder::Vertex& d = b.getVertex(ids[2]);
    float e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
      e1[i] = c.pos[i] - a.pos[i];
      e2[i] = d.pos[i] - a.pos[i];
    }
    const float out = (e1[1] * e2[2] - e1[2] * e2[1]) * a.normal[0] + (e1[2] * e2[0] - e1[0] * e2[2]) * a.normal[1] +
                      (e1[0] * e2[1] - e1[1] * e2[0]) * a.normal[2];
    if (out > 0)
      quad(b, ids[0], ids[1], ids[2], ids[3]);
    else
      quad(b, ids[0], ids[3], ids[2], ids[1]);
  }
  b.computeTangents();
  return b;
}

MeshBuilder MeshShapes::plane(float sx, float sz, int divisions) {
  MeshBuilder b;
  const int n = divisions < 1 ? 1 : divisions;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float fx = float(i) / n, fz = float(j) / n;
      MeshBuilder::Vertex v = makeVertex((fx - 0.5f) * sx, 0, (fz - 0.5f) * sz, 0, 1, 0, fx * sx, (1 - fz) * sz);
      v.uv1[0] = fx;
      v.uv1[1] = 1 - fz;
      b.addVertex(v);
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i;
      // Seen from above (+y) in a left-handed frame, +z is up the screen: a, a+n+1, a+n+2, a+1 runs clockwise.
      quad(b, a, a + n + 1, a + n + 2, a + 1);
    }
  }
  b.computeTangents();
  return b;
}

MeshBuilder MeshShapes::sphere(float radius, int segments) {
  MeshBuilder b;
  const int around = segments < 3 ? 3 : segments;
  const int rings = around / 2 < 2 ? 2 : around / 2;
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * r / rings;  // 0 at the top
    for (int s = 0; s <= around; ++s) {
      const float phi = 2 * kPi * s / around;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
      b.addVertex(makeVertex(radius * nx, radius * ny, radius * nz, nx, ny, nz, float(s) / around, float(r) / rings));
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < around; ++s) {
      const uint32_t a = r * (around + 1) + s, below = a + around + 1;
      // Rows go down and columns go round from +x towards +z: this order runs counter-clockwise outside.
      if (r > 0) b.addTriangle(a, below, a + 1);
      if (r < rings - 1) b.addTriangle(a + 1, below, below + 1);
    }
  }
  b.computeTangents();
  return b;
}

MeshBuilder MeshShapes::terrain(float size, int divisions, float height, unsigned variant) {
  MeshBuilder b = plane(size, size, divisions);
  // Rolling hills: a few sine waves with variant-dependent phases, deterministic on every machine.
  const float p1 = float(variant % 97) * 0.37f, p2 = float(variant % 89) * 0.53f;
  for (size_t i = 0; i < b.getVertexCount(); ++i) {
    MeshBuilder::Vertex& v = b.vertex(i);
    const float x = v.pos[0] / size * 2 * kPi, z = v.pos[2] / size * 2 * kPi;
    v.pos[1] = height * (0.5f + 0.25f * std::sin(x + p1) * std::cos(z * 1.3f + p2) + 0.25f * std::sin(2.1f * x + z));
  }
  b.computeNormals();
  b.computeTangents();
  return b;
}

MeshBuilder MeshShapes::grass(float width, float height) {
  MeshBuilder b;
  for (int blade = 0; blade < 3; ++blade) {
    const float angle = kPi * blade / 3;
    const float dx = std::cos(angle) * width / 2, dz = std::sin(angle) * width / 2;
    // The blade faces -dz, dx; both sides are drawn, so each quad is added twice.
    const float nx = dz / (width / 2), nz = -dx / (width / 2);
    const float corners[4][2] = {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}};
    for (int side = 0; side < 2; ++side) {
      const float sgn = side == 0 ? 1.0f : -1.0f;
      uint32_t ids[4];
      for (int k = 0; k < 4; ++k) {
        MeshBuilder::Vertex v = makeVertex(corners[k][0] * dx, corners[k][1] * height, corners[k][0] * dz, sgn * nx,
                                           0, sgn * nz, (corners[k][0] + 1) / 2, 1 - corners[k][1]);
        v.uv2[0] = corners[k][1];
        v.uv2[1] = blade / 3.0f;
        ids[k] = b.addVertex(v);
      }
      if (side == 0)
        quad(b, ids[0], ids[1], ids[2], ids[3]);
      else
        quad(b, ids[0], ids[3], ids[2], ids[1]);
    }
  }
  b.computeTangents();
  return b;
}
