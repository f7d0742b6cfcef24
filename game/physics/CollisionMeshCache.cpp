#include "game/physics/CollisionMeshCache.h"

#include <fstream>

#include "game/core/FileDataProvider.h"
#include "game/core/SceneManager.h"

bool CollisionMeshCache::loadFile(CollisionMesh& mesh, const std::string& path) {
  {
    // A missing file is the normal case for the scene folder; only files that
    // exist and are refused produce a message.
    std::ifstream probe(path, std::ios::binary);
    if (!probe.is_open()) return false;
  }
  FileDataProvider provider(path);
  if (!provider.isOk()) return false;
  CollisionMesh loaded(path);
  if (!loaded.read(provider)) return false;
  const std::string keptName = mesh.getName();
  mesh = std::move(loaded);
  mesh.setName(keptName);
  return true;
}

std::string CollisionMeshCache::getCurrentSceneName() const {
  return sceneOverride ? sceneName : SceneManager::get().getCurrentSceneName();
}

CollisionMesh* CollisionMeshCache::getMesh(const std::string& name) {
  const auto found = meshes.find(name);
  if (found != meshes.end()) return found->second.get();

  auto mesh = std::make_unique<CollisionMesh>(name);
  const std::string file = name + ".collisionmesh";
  const bool loaded = loadFile(*mesh, root + getCurrentSceneName() + "/" + file) ||
                      loadFile(*mesh, root + "default/" + file);
  // A failure is not remembered, so a file that appears later is still found.
  if (!loaded) return nullptr;
  CollisionMesh* result = mesh.get();
  meshes.emplace(name, std::move(mesh));
  return result;
}
