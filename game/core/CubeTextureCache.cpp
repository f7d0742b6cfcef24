/*
 * Finds a cube texture by name by trying each extension in a fixed order under the folder, then
 * the skybox file, and caches the result, null included, under the requested name. tryPath
 * collects the loader's reasons for files that are present but fail, and load reports them only
 * after the search, so each message can name what stands in.
 */
#include "game/core/CubeTextureCache.h"

#include "game/core/Log.h"

CubeTextureCache& CubeTextureCache::get() {
  static CubeTextureCache* const instance = new CubeTextureCache;  // never destroyed: see Singleton.h
  return *instance;
}

BaseTexture* CubeTextureCache::tryPath(const std::string& path, std::vector<std::string>* damaged) const {
  std::string why;
  BaseTexture* t = loader_(folder_ + path, &why);
  // A missing file leaves why empty and is passed over silently; only a file that failed to load
  // is recorded.
  if (t == nullptr && !why.empty()) damaged->push_back(why);
  return t;
}

BaseTexture* CubeTextureCache::load(const std::string& name) const {
  if (loader_ == nullptr) return nullptr;
  static const char* const kExtensions[] = {".bmp", ".jpg", ".tga", ".dds", ".png"};
  static const char* const kFallback = "skybox.dds";
  // The damaged files met are reported once the stand-in is known, each once (the
  // skybox is every missing name's stand-in, so it is met again and again).
  std::vector<std::string> damaged;
  BaseTexture* t = nullptr;
  std::string found;
  for (const char* ext : kExtensions)
    if ((t = tryPath(found = name + ext, &damaged)) != nullptr) break;
  if (t == nullptr) t = tryPath(found = kFallback, &damaged);
  for (const std::string& why : damaged) {
    // The reason begins with "path: ", so the text before the first ": " names the file and keys
    // the once-only report.
    const std::string file = why.substr(0, why.find(": "));
    if (t != nullptr)
      Log::errorOnce("cube texture:" + file, "cube texture %s; %s%s stands in", why.c_str(), folder_.c_str(),
                     found.c_str());
    else
      Log::errorOnce("cube texture:" + file, "cube texture %s; nothing stands in (what uses it is drawn without it)",
                     why.c_str());
  }
  return t;
}

BaseTexture* CubeTextureCache::getCubeTexture(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  BaseTexture* t = load(name);
  // A null result is stored too, so a name that found nothing is never searched again.
  textures_[name] = t;
  return t;
}
