#pragma once
// Collision meshes by name, read once and shared by every collider using them.
#include <map>
#include <memory>
#include <string>

#include "game/core/Singleton.h"
#include "game/physics/CollisionMesh.h"

/// Loads .collisionmesh files from the scene's folder, else the default folder, and keeps them.
class CollisionMeshCache : public Singleton<CollisionMeshCache> {
 public:
  /// The mesh called name, loaded on first request; null when no folder holds a readable file.
  CollisionMesh* getMesh(const std::string& name);
  /// Reads path into mesh; false when it cannot be opened or is refused.
  static bool loadFile(CollisionMesh& mesh, const std::string& path);

  /// Searches the folder of scene first instead of the scene manager's current scene (tools and tests).
  void setCurrentSceneName(const std::string& scene) {
    sceneName = scene;
    sceneOverride = true;
  }
  /// Goes back to the scene manager's current scene.
  void clearSceneOverride() { sceneOverride = false; }
  /// Scene whose folder is searched first.
  std::string getCurrentSceneName() const;
  /// Folder holding the per-scene and "default" folders, "data/mesh/" unless a test moves it.
  void setRoot(const std::string& folder) { root = folder; }
  /// Number of meshes held.
  size_t size() const { return meshes.size(); }
  /// Drops every mesh; only for tests, colliders keep raw pointers to them.
  void clearForTests() { meshes.clear(); }

 private:
  std::map<std::string, std::unique_ptr<CollisionMesh>> meshes;
  std::string sceneName;
  bool sceneOverride = false;
  std::string root = "data/mesh/";
};
