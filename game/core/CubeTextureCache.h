#pragma once
// Cube textures by name (no folder, no extension), loaded once from
// data/cube_texture/ and kept for the rest of the run. A name with no file
// gets the "skybox" cube texture, cached under the requested name. A file that is
// there but does not load is reported once (naming it, what is wrong and what stands
// in) and passed over as a missing one is.
#include <map>
#include <string>
#include <vector>

class BaseTexture;

class CubeTextureCache {
 public:
  /// Creates a cube texture from a file path; null when the file is missing (why left empty)
  /// or does not load (why gets "path: what is wrong").
  typedef BaseTexture* (*Loader)(const std::string& path, std::string* why);

  /// The single instance.
  static CubeTextureCache& get();

  /// The cached texture of the name, loading it on first request (may be null when even the skybox fails).
  BaseTexture* getCubeTexture(const std::string& name);
  /// Installs the loader the graphics side provides (null: every load fails).
  void setLoader(Loader loader) { loader_ = loader; }
  /// Folder searched ("data/cube_texture/").
  void setFolder(const std::string& folder) { folder_ = folder; }
  /// Forgets the cache (tests; textures stay with the device).
  void clear() { textures_.clear(); }

 private:
  BaseTexture* load(const std::string& name) const;
  BaseTexture* tryPath(const std::string& path, std::vector<std::string>* damaged) const;

  std::map<std::string, BaseTexture*> textures_;
  Loader loader_ = nullptr;
  std::string folder_ = "data/cube_texture/";
};
