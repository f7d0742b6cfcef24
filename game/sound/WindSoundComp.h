#pragma once
// The wind around the player: two different wind sounds always playing, the
// owner kept at the player's position.
#include <string>

#include "game/core/Component.h"
#include "game/sound/SoundRandom.h"

class SoundComp;
class TransformComp;

class WindSoundComp : public Component {
 public:
  /// Takes the owner's SoundComp and transform and the player's transform; both slots empty.
  void init() override;
  /// Follows the player and refills each slot whose sound has ended.
  void update() override;
  /// Draws nothing.
  void renderDebug() override {}
  /// Leaves the gameplay update list.
  ~WindSoundComp() override;

  /// A wind sound that is in neither slot, chosen from the game time's whole seconds.
  const std::string& pickWindSound();
  /// The sound in a slot (0 or 1); a single space while empty.
  const std::string& slot(int i) const { return slots_[i]; }

 private:
  SoundComp* soundComp_ = nullptr;
  TransformComp* ownTransform_ = nullptr;
  TransformComp* playerTransform_ = nullptr;
  static const int kCount = 2;
  std::string names_[6];
  std::string slots_[kCount];
  SoundRandom random_;
};
