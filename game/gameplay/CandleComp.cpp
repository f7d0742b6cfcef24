/*
 * A candle's flame state machine, run from the gameplay list: lightUp and putOut only record the
 * command and its time, and update carries it out once the candle's own delay has passed,
 * switching light and particle group together. onSceneLoaded must run before the first burning
 * frame so the flicker has base values.
 */
#include "game/gameplay/CandleComp.h"

#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/RandomGenerator.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/render/LightComp.h"
#include "platform/base/Random.h"

CandleComp::CandleComp() {
  // If next() returns 16383 the delay comes to about 0.75 s.
  delay = kMaxDelay * static_cast<float>(IntRandomGenerator::get().next()) / 32767.0f;
}

CandleComp::~CandleComp() { GameplayManager::get().removeComponent(this); }

void CandleComp::init() {
  Component::init();
  GameplayManager::get().addComponent(this);
}

void CandleComp::onSceneLoaded() {
  Entity* owner = getOwner();
  fire = owner != nullptr ? owner->findComponentInAncestors<ParticleGroupComp>() : nullptr;
  light = owner != nullptr ? owner->findComponentInAncestors<LightComp>() : nullptr;
  // The flicker scales what the light was given in the level file; without these the
  // first burning frame would write an intensity and radius of 0 (or garbage) into it.
  if (light != nullptr) {
    baseIntensity = light->getIntensity();
    baseRadius = light->getMaxRadius();
    baseMinRadius_ = light->getMinRadius();
  }
  flicker = 1.0f;
}

void CandleComp::update() {
  const float now = GameTimer::get().getTime();
  // With commandTime at -1 and lit false, a new candle is burning and goes out as soon as the game
  // time plus one exceeds its delay.
  const bool delayRun = now - commandTime > delay;
  if (flameState == 0) {
    if (lit && delayRun) {
      if (light != nullptr) light->activate();
      if (fire != nullptr) fire->activate();
      flameState = 1;
    }
    return;
  }
  if (light != nullptr) {
    const float u = static_cast<float>(platform::rand() % 20000) / 20000.0f;
    // Smooths towards a random target between 0.7 and just under 1: from 1 with u = 0 the level
    // becomes 0.8 + 0.14 = 0.94.
    flicker = 0.8f * flicker + 0.2f * (0.7f + 0.3f * u);
    light->setIntensity(flicker * baseIntensity);
    const float radius = baseRadius * flicker;
    // The inner radius is the smaller of the light's own and the flickered outer one, so it never
    // exceeds the outer.
    light->setRadii(baseMinRadius_ < radius ? baseMinRadius_ : radius, radius);
  }
  if (!lit && delayRun) {
    if (light != nullptr) light->deactivate();
    if (fire != nullptr) fire->deactivate();
    flameState = 0;
  }
}

void CandleComp::lightUp() {
  commandTime = GameTimer::get().getTime();
  lit = true;
}

void CandleComp::putOut() {
  commandTime = GameTimer::get().getTime();
  lit = false;
}
