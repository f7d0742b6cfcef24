#pragma once
// Footsteps on request: one of three left or three right step sounds of the
// owner's tag, the same one for every step within a whole second of game time.
#include <string>

#include "game/core/Component.h"
#include "game/sound/SoundRandom.h"

class SoundComp;

class StepsSoundComp : public Component {
 public:
  /// Takes the owner's SoundComp and names the steps after the owner's tag.
  void init() override;
  /// One of tag_left1..3.
  void playLeftStep();
  /// One of tag_right1..3.
  void playRightStep();
  /// tag_reposition.
  void playReposition();

  /// The step of a side (0 left, 1 right) that a step at the game time plays.
  const std::string& stepName(int side, float gameTime);

 private:
  void playStep(int side);

  SoundComp* soundComp_ = nullptr;
  std::string names_[2][3];
  std::string reposition_;
  SoundRandom random_;
};
