#pragma once
// The texture cache rooted at "data/particles/texture/".
#include <string>

#include "game/render/ITextureManager.h"

class ParticleTextureManager : public ITextureManager {
 public:
  /// The one instance, built on first use.
  static ParticleTextureManager& get();
  ParticleTextureManager();
  /// Adds the root folder and "data/particles/gui_texture/".
  void registerPaths() override;
  /// The root folder.
  const std::string root = "data/particles/texture/";
};
