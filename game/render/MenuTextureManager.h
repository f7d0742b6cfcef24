#pragma once
// The texture cache rooted at "data/menu/texture/".
#include <string>

#include "game/render/ITextureManager.h"

class MenuTextureManager : public ITextureManager {
 public:
  /// The one instance, built on first use.
  static MenuTextureManager& get();
  MenuTextureManager();
  /// Adds the root folder.
  void registerPaths() override;
  /// The root folder.
  const std::string root = "data/menu/texture/";
};
