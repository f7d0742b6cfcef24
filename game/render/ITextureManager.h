#pragma once
// A cache of textures found by bare name (no folder, no extension) in an ordered
// list of search folders, with "default" as the fallback.
#include <map>
#include <string>
#include <vector>

class Texture;

class ITextureManager {
 public:
  /// Does not release the textures (they live until releaseAll or the end of the process).
  virtual ~ITextureManager() = default;
  /// Adds the kind's folders.
  virtual void registerPaths() = 0;
  /// Appends every folder below folder (depth first, "." names skipped) not yet listed.
  virtual void addSubfolders(const std::string& folder);

  /// The texture of a name, searching the folders on a miss; with useDefault a missing name
  /// gives the "default" texture (or null when even that cannot be loaded).
  Texture* getTexture(const std::string& name, bool useDefault);
  /// The texture name + "_" + suffix when it exists, else getTexture(name, true).
  Texture* getTextureVariant(const std::string& name, const std::string& suffix);
  /// Appends a folder (ending with "/") unless it is already listed.
  void addSearchPath(const std::string& folder);
  /// Loads every texture file of one folder (each name searched through all folders).
  void loadDirectory(const std::string& folder);
  /// loadDirectory on every search folder in order.
  void loadAll();
  /// Releases every texture and empties the map.
  void releaseAll();
  /// The search folders in order.
  const std::vector<std::string>& searchPaths() const { return searchFolders; }
  /// Number of textures loaded.
  size_t size() const { return textures.size(); }
  /// How many times releaseAll has run: a texture pointer kept from an earlier count is dead.
  unsigned releaseCount() const { return releaseCount_; }

 protected:
  std::map<std::string, Texture*> textures;  ///< loaded textures by requested name
  std::vector<std::string> searchFolders;    ///< folders searched in order

 private:
  bool loadFrom(const std::string& folder, const std::string& name);
  unsigned releaseCount_ = 0;
  bool search(const std::string& name);
};
