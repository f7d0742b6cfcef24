/*
 * Ties a menu resource record to the texture, video or particle group that its name and type
 * select, and runs its fade. The fade helpers issue a zero-second opposite fade before the real
 * one. The chained helpers also store chainMode and chainDuration, which update turns into a
 * second fade phase.
 */
#include "game/menu/MenuResource.h"

#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/render/MenuTextureManager.h"
#include "game/render/VideoPlayer.h"

void MenuResource::load(const std::string& language) {
  if (type == 0) {
    texture = MenuTextureManager::get().getTextureVariant(name, language);
  } else if (type == 1) {
    video = VideoPlayer::instance().get(name);
  } else {
    particleGroup = ParticleSystemManager::get().spawnGroup(name, false, Vector3(0, 0, 0),
                                                            D3DXQUATERNION(0, 0, 0, 1));
  }
}

void MenuResource::restart() {
  fade.fadeIn(1.0f);
  if (video != nullptr) {
    VideoPlayer& player = VideoPlayer::instance();
    player.removeVideo(name);
    video = player.get(name);
  }
  if (particleGroup != nullptr) particleGroup->reset();
}

void MenuResource::stop() {
  if (particleGroup != nullptr) particleGroup->stop();
}

void MenuResource::update(float delta) {
  fade.update(delta);
  // Example: fadeInThenOut(0.5, 2) sets chainMode 2. Once update sees fade.value reach 1, a 2 s
  // fade-out starts and chainMode goes back to 0, so the chain fires once.
  if (chainMode == 2 && fade.value >= 1.0f) {
    fade.fadeOut(chainDuration);
    chainMode = 0;
  } else if (chainMode == 1 && fade.value <= 0.0f) {
    fade.fadeIn(chainDuration);
    chainMode = 0;
  }
}

void MenuResource::fadeInFromZero(float seconds) {
  chainMode = 0;
  fade.fadeOut(0.0f);
  fade.fadeIn(seconds);
}

void MenuResource::fadeOutFromOne(float seconds) {
  chainMode = 0;
  fade.fadeIn(0.0f);
  fade.fadeOut(seconds);
}

void MenuResource::fadeInThenOut(float in, float out) {
  chainMode = 2;
  fade.fadeOut(0.0f);
  fade.fadeIn(in);
  chainDuration = out;
}

void MenuResource::fadeOutThenIn(float out, float in) {
  chainMode = 1;
  fade.fadeIn(0.0f);
  fade.fadeOut(out);
  chainDuration = in;
}
