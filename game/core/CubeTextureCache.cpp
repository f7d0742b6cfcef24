#include "game/core/CubeTextureCache.h"

CubeTextureCache& CubeTextureCache::get() {
  static CubeTextureCache* const instance = new CubeTextureCache;  // never destroyed: see Singleton.h
  return *instance;
}

BaseTexture* CubeTextureCache::load(const std::string& name) const {
  if (loader_ == nullptr) return nullptr;
  static const char* const kExtensions[] = {".bmp", ".jpg", ".tga", ".dds", ".png"};
  for (const char* ext : kExtensions)
    if (BaseTexture* t = loader_(folder_ + name + ext)) return t;
  return loader_(folder_ + "skybox.dds");
}

BaseTexture* CubeTextureCache::getCubeTexture(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  BaseTexture* t = load(name);
  textures_[name] = t;
  return t;
}
