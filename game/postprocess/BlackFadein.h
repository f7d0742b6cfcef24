#pragma once
// The fade to black the credits start; a builder attaches it to the player.
#include "game/postprocess/ScreenFade.h"

class BlackFadein : public ColorFade {
 public:
  /// Black, 999 s until a file sets the duration.
  BlackFadein() : ColorFade("BlackFadein", 0.0f, 0.0f, 0.0f) {}

 protected:
  void readExtra(const AttributeMap& atts) override;
  void writeExtra() override;
};
