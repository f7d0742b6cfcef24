/*
 * Caches meshes by name and owns them. getMesh loads from the scene folder, then the default
 * folder. addMesh registers meshes made elsewhere, and loadNamed loads by explicit path, reusing
 * an earlier load of the same name and path.
 */
#include "game/render/MeshManager.h"

#include <set>

#include "game/core/FileDataProvider.h"
#include "game/render/Mesh.h"

MeshManager& MeshManager::get() {
  static MeshManager* const instance = new MeshManager;  // never destroyed: see Singleton.h
  return *instance;
}

MeshManager::~MeshManager() {
  // A mesh can be both in meshes_ and in added_; the set deletes it once.
  std::set<Mesh*> owned;
  for (auto& entry : meshes_) owned.insert(entry.second);
  for (Mesh* m : added_) owned.insert(m);
  for (Mesh* m : owned) delete m;
}

Mesh* MeshManager::getMesh(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  Mesh* mesh = new Mesh;
  mesh->setName(name);
  if (!loadFromFile(root_ + sceneName_ + "/" + name + ".mesh", *mesh))
    loadFromFile(root_ + "default/" + name + ".mesh", *mesh);
  // A mesh that failed both loads is still cached, so its name is not retried.
  meshes_[name] = mesh;
  return mesh;
}

void MeshManager::addMesh(const std::string& name, Mesh* mesh) {
  meshes_[name] = mesh;
  added_.push_back(mesh);
  mesh->setName(name);
}

Mesh* MeshManager::loadNamed(const std::string& name, const std::string& path, bool* ok) {
  auto it = loadedFrom_.find(name);
  if (it != loadedFrom_.end() && it->second.path == path) {
    auto entry = meshes_.find(name);
    // Reused only if the name still maps to that mesh, since addMesh may have replaced it.
    if (entry != meshes_.end() && entry->second == it->second.mesh) {
      *ok = it->second.ok;
      return it->second.mesh;
    }
  }
  Mesh* mesh = new Mesh;
  *ok = loadFromFile(path, *mesh);
  // Each new load goes into added_, so a replaced mesh is still deleted at destruction.
  addMesh(name, mesh);
  loadedFrom_[name] = {path, mesh, *ok};
  return mesh;
}

bool MeshManager::loadFromFile(const std::string& path, Mesh& mesh) {
  FileDataProvider file(path);
  if (!file.isOk()) return false;
  return mesh.load(file);
}
