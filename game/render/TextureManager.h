#pragma once
// The texture cache rooted at "data/texture/".
#include <string>

#include "game/render/ITextureManager.h"

class TextureManager : public ITextureManager {
 public:
  /// The one instance, built on first use.
  static TextureManager& get();
  TextureManager();
  /// Adds the root folder.
  void registerPaths() override;
  /// The root folder.
  const std::string root = "data/texture/";
};
