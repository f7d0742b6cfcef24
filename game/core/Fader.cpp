#include "game/core/Fader.h"

#include <algorithm>

void Fader::update(float delta) {
  // A non-positive duration (0, or a bad tuning value) means "at once"; a
  // negative one would otherwise run the fade backwards.
  if (!(duration > 0.0f)) {
    value = fadingOut ? 0.0f : 1.0f;
    return;
  }
  const float step = delta / duration;
  value = fadingOut ? std::max(0.0f, value - step) : std::min(1.0f, value + step);
}

void Fader::fadeIn(float duration_) {
  duration = duration_;
  fadingOut = false;
  update(0.0f);
}

void Fader::fadeOut(float duration_) {
  duration = duration_;
  fadingOut = true;
  update(0.0f);
}
