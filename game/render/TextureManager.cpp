/*
 * Provides the single texture cache, whose search path is its data/texture/ root, added at
 * construction and on registerPaths.
 */
#include "game/render/TextureManager.h"

TextureManager& TextureManager::get() {
  static TextureManager* const instance = new TextureManager;  // never destroyed: see Singleton.h
  return *instance;
}

TextureManager::TextureManager() { addSearchPath(root); }

void TextureManager::registerPaths() { addSearchPath(root); }
