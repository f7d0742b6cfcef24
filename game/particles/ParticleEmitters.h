#pragma once
// Spawn points of an emitter: the vertices of a particle mesh, or the bones of
// an animated entity's skeleton.
#include <string>

#include "game/core/Vector3.h"

struct ParticleMesh;
class ModelWrapper;

/// Spawns at the vertices of a mesh from data/particles/mesh/.
struct MeshEmitter {
  /// Chooses the mesh; stays disabled when the name is empty or no mesh (nor the fallback) loads.
  void setup(const std::string& meshName);
  /// A random vertex's position, (0, 0, 0) when disabled.
  Vector3 pickPosition();
  /// Chooses a new random current vertex.
  void reset();

  bool enabled = false;
  ParticleMesh* mesh = nullptr;
  int vertexCount = 0;
  int currentVertex = 0;
};

/// Spawns at the bones of an animated entity, walking the skeleton five bones a spawn.
struct SkeletonEmitter {
  /// Finds the entity by name, then by tag; stays disabled without a model or with no bones.
  void setup(const std::string& entityName);
  /// Uses the model directly (tests, and setup once the entity is found).
  void setModel(ModelWrapper* model);
  /// Writes the bone's current position (nextBone when bone < 0) and returns the index used; -1 and
  /// (0, 0, 0) when disabled. Advances nextBone by five on every call.
  int bonePosition(int bone, Vector3& out);
  /// Chooses a new random next bone.
  void reset();
  /// Disabled, no model.
  void clear();

  ModelWrapper* model = nullptr;
  int boneCount = 0;
  int nextBone = 0;
  bool enabled = false;
};
