#pragma once
// Process-wide cache of meshes by name. A name is looked for in the current
// scene's mesh folder, then in the default folder; a name found in neither
// stays cached as an empty mesh (it draws nothing and is never retried).
#include <map>
#include <string>
#include <vector>

class Mesh;

class MeshManager {
 public:
  /// The single instance.
  static MeshManager& get();

  MeshManager() = default;
  MeshManager(const MeshManager&) = delete;
  MeshManager& operator=(const MeshManager&) = delete;
  /// Deletes the meshes at exit (the running game never releases one earlier).
  ~MeshManager();

  /// The mesh of the name, loaded on first request; never null.
  Mesh* getMesh(const std::string& name);
  /// Stores the mesh under the name (replacing the map entry), keeps it in the list and names it.
  void addMesh(const std::string& name, Mesh* mesh);
  /// The mesh an earlier call read from path under name, else a new mesh read from path and added
  /// under name (whatever the read gives); *ok tells whether the file read. Each level builds its
  /// characters anew: they share the first level's meshes instead of adding a copy per load.
  Mesh* loadNamed(const std::string& name, const std::string& path, bool* ok);
  /// Opens the file and reads it into the mesh; false when it cannot be opened or read.
  bool loadFromFile(const std::string& path, Mesh& mesh);
  /// Sets the scene whose folder data/mesh/<scene>/ is searched first (the scene sets it when it loads).
  void setSceneName(const std::string& scene) { sceneName_ = scene; }
  /// The scene whose mesh folder is searched first.
  const std::string& getSceneName() const { return sceneName_; }
  /// Folder that holds the per-scene and default folders ("data/mesh/").
  void setRoot(const std::string& root) { root_ = root; }
  /// Number of meshes in the map.
  size_t size() const { return meshes_.size(); }
  /// The meshes registered through addMesh, in order.
  const std::vector<Mesh*>& getAddedMeshes() const { return added_; }
  /// Forgets every map entry (tests; the game never does this).
  void forgetAll() {
    meshes_.clear();
    added_.clear();
    loadedFrom_.clear();
  }

 private:
  std::map<std::string, Mesh*> meshes_;
  std::vector<Mesh*> added_;
  struct Loaded {
    std::string path;
    Mesh* mesh;
    bool ok;
  };
  std::map<std::string, Loaded> loadedFrom_;  // by name, what loadNamed read
  std::string sceneName_;
  std::string root_ = "data/mesh/";
};
