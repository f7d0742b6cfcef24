/*
 * Keeps one loaded mesh per name in two maps, one of render meshes and one of CPU copies, and each
 * lookup runs under one mutex. A name not yet cached is read from the folder's file of that name.
 * If that fails, the "particle" file is tried. If both fail, a null entry is stored, so later asks
 * return null at once. setFolder drops only those null entries, so names that failed get another
 * try while loaded meshes stay.
 */
#include "game/particles/ParticleMeshCache.h"

#include <cstring>

#include "game/core/FileDataProvider.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"

bool ParticleMesh::read(DataProvider& source) {
  if (file.read(source)) return true;
  Log::error("%s", file.getError().c_str());
  return false;
}

Vector3 ParticleMesh::vertexPosition(int i) const {
  Vector3 p;
  // The header's vertex size is the byte stride: with a vertex size of 32 and i = 2, the read
  // starts at byte 64 and needs 76 bytes of vertex data.
  const size_t at = static_cast<size_t>(i) * file.header.vertexSize;
  // A negative index or a read past the end leaves p default-constructed instead of touching
  // memory outside the vertex bytes.
  if (i >= 0 && at + sizeof(float) * 3 <= file.vertices.size()) std::memcpy(&p.x, &file.vertices[at], sizeof(float) * 3);
  return p;
}

ParticleMeshCache& ParticleMeshCache::get() {
  static ParticleMeshCache cache;
  return cache;
}

namespace {
template <class T, class Load>
T* findOrLoad(std::map<std::string, std::unique_ptr<T>>& map, const std::string& name, const std::string& path,
              const std::string& fallbackPath, Load load) {
  auto it = map.find(name);
  // A remembered failure is found here too, so its null comes back without any file access.
  if (it != map.end()) return it->second.get();
  std::unique_ptr<T> mesh(new T);
  bool ok = false;
  {
    // The braces close the first file before the fallback is opened.
    FileDataProvider file(path);
    ok = file.isOk() && load(*mesh, file);
  }
  if (!ok) {
    FileDataProvider file(fallbackPath);
    ok = file.isOk() && load(*mesh, file);
  }
  if (!ok) {
    // Remembered as missing: a system that asks every frame must not read the disk every frame.
    Log::error("particle mesh \"%s\": neither %s nor the fallback %s could be loaded; not drawn", name.c_str(),
               path.c_str(), fallbackPath.c_str());
    map[name] = nullptr;
    return nullptr;
  }
  T* out = mesh.get();
  map[name] = std::move(mesh);
  return out;
}
template <class T>
void forgetFailures(std::map<std::string, std::unique_ptr<T>>& map) {
  // erase returns the following iterator, so only null entries go and the walk still reaches every
  // entry.
  for (auto it = map.begin(); it != map.end();) it = it->second ? std::next(it) : map.erase(it);
}
}  // namespace

void ParticleMeshCache::setFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = folder;
  // Names that failed in the old folder may load from the new one.
  forgetFailures(render_);
  forgetFailures(cpu_);
}

Mesh* ParticleMeshCache::getRenderMesh(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lambda gives the mesh the asked name even when its data comes from the fallback file, so
  // the map key and the mesh name agree.
  return findOrLoad(render_, name, pathOf(name), pathOf("particle"), [&](Mesh& m, DataProvider& src) {
    m.setName(name);
    return m.load(src);
  });
}

ParticleMesh* ParticleMeshCache::getCpuMesh(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return findOrLoad(cpu_, name, pathOf(name), pathOf("particle"), [&](ParticleMesh& m, DataProvider& src) {
    m.name = name;
    return m.read(src);
  });
}
