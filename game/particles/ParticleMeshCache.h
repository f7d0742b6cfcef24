#pragma once
// Particle meshes of data/particles/mesh/, loaded once and kept by name: a
// render mesh each draw range repeats per particle, and a CPU copy whose
// vertices serve as spawn points. A missing or broken file falls back to the
// mesh called "particle".
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "game/render/MeshFile.h"

class Mesh;

/// CPU copy of a .mesh file (spawn points).
struct ParticleMesh {
  std::string name;  ///< name asked for
  MeshFile file;     ///< header, groups, vertex and index data as read

  /// Reads a whole mesh with every check of the main mesh reader; false (reported) when it is not valid.
  bool read(DataProvider& source);
  /// Vertex count of the mesh.
  int vertexCount() const { return static_cast<int>(file.header.vertexCount); }
  /// Position (the first three floats) of vertex i, with the header's vertex size as the stride.
  Vector3 vertexPosition(int i) const;
};

/// The one cache of particle meshes; meshes live until the program ends.
class ParticleMeshCache {
 public:
  /// The single cache.
  static ParticleMeshCache& get();
  /// The render mesh of that name (or of the fallback), null when neither loads.
  Mesh* getRenderMesh(const std::string& name);
  /// The CPU mesh of that name (or of the fallback), null when neither loads.
  ParticleMesh* getCpuMesh(const std::string& name);
  /// Folder the meshes are read from ("data/particles/mesh/").
  void setFolder(const std::string& folder);

 private:
  std::string pathOf(const std::string& name) const { return folder_ + name + ".mesh"; }
  std::mutex mutex_;  // emitters may ask from the parallel update
  std::string folder_ = "data/particles/mesh/";
  std::map<std::string, std::unique_ptr<Mesh>> render_;
  std::map<std::string, std::unique_ptr<ParticleMesh>> cpu_;
};
