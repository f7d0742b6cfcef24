#include "game/render/MenuTextureManager.h"

MenuTextureManager& MenuTextureManager::get() {
  static MenuTextureManager instance;
  return instance;
}

MenuTextureManager::MenuTextureManager() { addSearchPath(root); }

void MenuTextureManager::registerPaths() { addSearchPath(root); }
