#include "game/render/ParticleTextureManager.h"

ParticleTextureManager& ParticleTextureManager::get() {
  static ParticleTextureManager instance;
  return instance;
}

ParticleTextureManager::ParticleTextureManager() { registerPaths(); }

void ParticleTextureManager::registerPaths() {
  addSearchPath(root);
  addSearchPath("data/particles/gui_texture/");
}
