#pragma once
// The white fade of the last zone; the level also opens with it.
#include "game/postprocess/ScreenFade.h"

class FinalWhiteFadein : public ColorFade {
 public:
  /// White, 999 s until a file sets the duration.
  FinalWhiteFadein() : ColorFade("FinalWhiteFadein", 1.0f, 1.0f, 1.0f) {}
};
