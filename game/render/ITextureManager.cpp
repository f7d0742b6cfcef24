#include "game/render/ITextureManager.h"

#include <algorithm>
#include <fstream>

#include "game/core/DirectoryListing.h"
#include "game/core/Log.h"
#include "game/render/GraphicsDevice.h"
#include "platform/d3d9/TextureLoader.h"

namespace {
const char* const kExtensions[] = {".bmp", ".jpg", ".tga", ".dds", ".png"};
}

void ITextureManager::addSubfolders(const std::string& folder) {
  std::vector<std::string> found;
  listDirectoriesRecursive(found, folder, 0);
  for (const std::string& f : found) addSearchPath(f);
}

bool ITextureManager::loadFrom(const std::string& folder, const std::string& name) {
  // A texture is a device object: without a device (headless tools and tests)
  // nothing loads, rather than touching a graphics context that is not there.
  if (d3dDevice == nullptr) return false;
  for (const char* ext : kExtensions) {
    const std::string path = folder + name + ext;
    // Most names are looked for under several extensions and folders: only a file that is
    // there and does not decode is worth a word (once: the search runs again after a release).
    if (!std::ifstream(path, std::ios::binary).is_open()) continue;
    std::string error;
    Texture* t = TextureLoader::loadTexture(d3dDevice, path, &error);
    if (t == nullptr) {
      Log::errorOnce("texture:" + path, "texture %s; skipped (the default texture stands in unless another file of "
                     "that name loads)", error.c_str());
      continue;
    }
    // A name already held (the default, searched for again) keeps its texture; the new copy goes.
    if (!textures.emplace(name, t).second) t->Release();
    return true;
  }
  return false;
}

bool ITextureManager::search(const std::string& name) {
  for (const std::string& folder : searchFolders)
    if (loadFrom(folder, name)) return true;
  // The default stays the one already loaded: replacing it on every miss would
  // leave the materials that hold the old pointer with a released texture.
  if (!searchFolders.empty() && textures.find("default") == textures.end()) loadFrom(searchFolders.front(), "default");
  return false;
}

Texture* ITextureManager::getTexture(const std::string& name, bool useDefault) {
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  search(name);
  it = textures.find(name);
  if (it != textures.end()) return it->second;
  if (!useDefault) return nullptr;
  search("default");
  it = textures.find("default");
  return it == textures.end() ? nullptr : it->second;
}

Texture* ITextureManager::getTextureVariant(const std::string& name, const std::string& suffix) {
  if (Texture* t = getTexture(name + "_" + suffix, false)) return t;
  return getTexture(name, true);
}

void ITextureManager::addSearchPath(const std::string& folder) {
  if (std::find(searchFolders.begin(), searchFolders.end(), folder) == searchFolders.end())
    searchFolders.push_back(folder);
}

void ITextureManager::loadDirectory(const std::string& folder) {
  std::vector<std::string> names;
  listFilesWithExtensions(names, folder, {".dds", ".tga", ".bmp", ".jpg", ".png"});
  for (const std::string& n : names) getTexture(n, true);
}

void ITextureManager::loadAll() {
  const std::vector<std::string> folders = searchFolders;  // loading never adds folders, but stay safe
  for (const std::string& f : folders) loadDirectory(f);
}

void ITextureManager::releaseAll() {
  for (auto& entry : textures)
    if (entry.second) entry.second->Release();
  textures.clear();
  ++releaseCount_;
}
