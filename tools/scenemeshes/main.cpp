// Writes the sample level's own box meshes: scenemeshes <data/mesh folder>.
// The shared unit box (default/box.mesh) comes from meshwriter's defaults.
// The ground, the way to the arena and the way on behind it also get their collision meshes here,
// from the very box that is drawn: the level floats over nothing, so the player
// must stand exactly where ground is drawn and fall past its rim.
#include <cstdio>
#include <string>

#include "tools/collisionmesh/CollisionMeshWriter.h"
#include "tools/scenemeshes/BoxMeshWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scenemeshes <mesh folder>\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/";
  struct Box {
    const char* file;
    float x0, y0, z0, x1, y1, z1;
    const char* collision = nullptr;  // the collision mesh written from the same box, if any
  } boxes[] = {
      {"scene0/ground.mesh", -20.0f, -0.5f, -20.0f, 20.0f, 0.0f, 20.0f, "scene0/floor.collisionmesh"},
      // A stone causeway over the gap between the ground's south rim and the arena's floor.
      {"scene0/causeway.mesh", -4.0f, -0.5f, -26.0f, 4.0f, 0.0f, -20.0f, "scene0/causeway.collisionmesh"},
      // The way on behind the arena's gate, level with the arena's floor (0.05) and as wide as
      // the outer faces of the gate's pillars, so the gate is the only way onto it.
      {"scene0/last_stretch.mesh", -3.0f, -0.5f, -46.0f, 3.0f, 0.05f, -36.0f, "scene0/last_stretch.collisionmesh"},
      {"scene0/pillar.mesh", -0.5f, 0.0f, -0.5f, 0.5f, 4.0f, 0.5f},
      {"scene0/rock.mesh", -1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f},
      // Steps to walk up and ledges to jump on.
      {"scene0/stair.mesh", -1.0f, 0.0f, -1.0f, 1.0f, 0.25f, 1.0f},
      {"scene0/ledge.mesh", -1.5f, 0.0f, -1.5f, 1.5f, 1.5f, 1.5f},
      {"scene0/tower.mesh", -1.5f, 0.0f, -1.5f, 1.5f, 3.0f, 1.5f},
      {"scene0/platform.mesh", -1.5f, -0.25f, -1.5f, 1.5f, 0.0f, 1.5f},
      {"scene0/glass_pane.mesh", -1.25f, 0.0f, -0.05f, 1.25f, 2.5f, 0.05f},
      // The mechanisms: the fan's sweeping arm, the high ledges the air jet and the bridge
      // reach, the bridge standing on its foot, the arena's gate and the smash symbols' plates.
      {"scene0/fan_arm.mesh", -2.5f, 0.0f, -0.2f, 2.5f, 0.4f, 0.2f},
      {"scene0/high_ledge.mesh", -3.0f, 0.0f, -3.0f, 3.0f, 8.0f, 3.0f},
      {"scene0/bridge_slab.mesh", -0.25f, 0.0f, -1.5f, 0.25f, 7.0f, 1.5f},
      {"scene0/gate.mesh", -2.0f, 0.0f, -0.25f, 2.0f, 3.0f, 0.25f},
      {"scene0/symbol_plate.mesh", -1.0f, 0.0f, -1.0f, 1.0f, 0.1f, 1.0f},
      // The sky's box: its shader draws it around the camera, so only its directions matter.
      {"scene0/skybox.mesh", -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f},
      // The cloud plane high over the level.
      {"scene0/cloud_plane.mesh", -40.0f, 0.0f, -40.0f, 40.0f, 0.05f, 40.0f},
      // A stone stele carved with a face, facing +z: the masks beside the wisps' path.
      {"scene0/mask.mesh", -0.5f, 0.0f, -0.15f, 0.5f, 1.6f, 0.15f},
  };
  for (const Box& b : boxes) {
    if (!BoxMeshWriter::write(root + b.file, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1)) return 1;
    if (b.collision == nullptr) continue;
    CollisionMeshWriter collision;
    const float lo[3] = {b.x0, b.y0, b.z0}, hi[3] = {b.x1, b.y1, b.z1};
    collision.addBox(lo, hi);
    std::string error;
    if (!collision.write(root + b.collision, error)) {
      std::fprintf(stderr, "scenemeshes: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
