/*
 * Plays footstep and reposition sounds through the owner's SoundComp. init() must run first,
 * because it builds the sound names from the owner's tag and caches the SoundComp. Each step picks
 * one of three names per side with SoundRandom, which is seeded only from the whole seconds of
 * game time.
 */
#include "game/sound/StepsSoundComp.h"

#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/sound/SoundComp.h"

void StepsSoundComp::init() {
  // Without an owner the names stay empty and soundComp_ stays null, so every play call does
  // nothing.
  if (owner_ == nullptr) return;
  soundComp_ = owner_->getComponent<SoundComp>();
  const std::string& tag = owner_->getTag();
  for (int i = 0; i < 3; ++i) {
    names_[0][i] = tag + "_left" + std::to_string(i + 1);
    names_[1][i] = tag + "_right" + std::to_string(i + 1);
  }
  reposition_ = tag + "_reposition";
}

const std::string& StepsSoundComp::stepName(int side, float gameTime) {
  // Truncation makes the seed the whole second: game times 12.1 and 12.9 both give s = 12, so both
  // steps choose the same index.
  const unsigned s = static_cast<unsigned>(static_cast<int>(gameTime));
  random_.srand(s);
  const unsigned r = static_cast<unsigned>(random_.rand()) + 1u;
  // The side never enters the seed, so a left and a right step in the same second share the same
  // number (for example left2 and right2).
  random_.srand(s + r);
  return names_[side != 0 ? 1 : 0][random_.rand() % 3];
}

void StepsSoundComp::playStep(int side) {
  if (soundComp_ == nullptr) return;
  soundComp_->playSound(stepName(side, GameTimer::get().getTime()), false);
}

void StepsSoundComp::playLeftStep() { playStep(0); }

void StepsSoundComp::playRightStep() { playStep(1); }

void StepsSoundComp::playReposition() {
  if (soundComp_ != nullptr) soundComp_->playSound(reposition_, false);
}
