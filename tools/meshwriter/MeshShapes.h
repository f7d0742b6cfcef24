#pragma once
// Procedural sample geometry for the .mesh writer. Shapes use the engine's
// left-handed, y-up space; front faces run counter-clockwise seen from outside
// (scenes cull clockwise faces).
#include "tools/meshwriter/MeshBuilder.h"

class MeshShapes {
 public:
  /// Box centred on the origin with the given full sizes; one uv square per face.
  static MeshBuilder box(float sx, float sy, float sz);
  /// Horizontal plane (normal +y) of sx by sz split into divisions^2 quads; uv0
  /// tiles once per unit, uv1 spans the plane 0..1.
  static MeshBuilder plane(float sx, float sz, int divisions);
  /// Sphere of the given radius with segments around and segments/2 rings.
  static MeshBuilder sphere(float radius, int segments);
  /// Square terrain patch of side size with rolling hills up to height; uv1 spans 0..1.
  static MeshBuilder terrain(float size, int divisions, float height, unsigned variant);
  /// A tuft of three crossed upright quads (vegetation): uv2 holds the sway weight
  /// (0 at the root, 1 at the tip) and a per-blade phase.
  static MeshBuilder grass(float width, float height);
};
