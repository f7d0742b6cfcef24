#include "game/render/TextureManager.h"

TextureManager& TextureManager::get() {
  static TextureManager instance;
  return instance;
}

TextureManager::TextureManager() { addSearchPath(root); }

void TextureManager::registerPaths() { addSearchPath(root); }
