/*
 * Points one heap-held texture cache at the menu folder, on construction and again on
 * registerPaths.
 */
#include "game/render/MenuTextureManager.h"

MenuTextureManager& MenuTextureManager::get() {
  static MenuTextureManager* const instance = new MenuTextureManager;  // never destroyed: see Singleton.h
  return *instance;
}

MenuTextureManager::MenuTextureManager() { addSearchPath(root); }

void MenuTextureManager::registerPaths() { addSearchPath(root); }
