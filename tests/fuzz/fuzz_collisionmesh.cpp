// The .collisionmesh reader, then the Bullet shapes a collider builds from what it accepted.
#include "game/core/MemoryDataProvider.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionMesh.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  MemoryDataProvider source(data, size, "fuzz.collisionmesh");
  CollisionMesh mesh("fuzz");
  if (!mesh.read(source)) return 0;
  ColliderComp triangles;
  triangles.createTriangleMesh(&mesh);
  ColliderComp hull;
  hull.createConvexMesh(&mesh);
  return 0;
}
