/*
 * The single particle texture cache, whose constructor registers two search paths: its root folder
 * first, then the particle GUI folder.
 */
#include "game/render/ParticleTextureManager.h"

ParticleTextureManager& ParticleTextureManager::get() {
  static ParticleTextureManager* const instance = new ParticleTextureManager;  // never destroyed: see Singleton.h
  return *instance;
}

ParticleTextureManager::ParticleTextureManager() { registerPaths(); }

void ParticleTextureManager::registerPaths() {
  addSearchPath(root);
  addSearchPath("data/particles/gui_texture/");
}
