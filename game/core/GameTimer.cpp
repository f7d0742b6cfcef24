#include "game/core/GameTimer.h"

#include "platform/base/Clock.h"

namespace {
// One long frame (a breakpoint, a load, dragging the window) counts as at most 0.2 s.
constexpr float kMaxRawDelta = 0.2f;
constexpr float kKeep = 0.99f;
constexpr float kTake = 0.01f;
}  // namespace

GameTimer::GameTimer(Clock clock)
    : delta(1.0f / 60.0f), smoothedDelta(1.0f / 60.0f), clock_(clock ? clock : &platform::timeGetTime) {}

void GameTimer::update() {
  const uint32_t now = clock_();
  // Unsigned difference: stays right across the 32-bit wrap of the clock.
  const float seconds = static_cast<float>(now - lastTick_) / 1000.0f;
  const float raw = seconds > kMaxRawDelta ? kMaxRawDelta : seconds;
  lastTick_ = now;
  ++frameCount;
  smoothedDelta = smoothedDelta * kKeep + raw * kTake;
  delta = smoothedDelta * timeScale;
  // The first tick has no frame before it to measure.
  frameTime = (frameCount == 1 ? raw : seconds) * timeScale;
  if (secondWindow_ + delta > 1.0f) {
    fps = framesInWindow_;
    secondWindow_ = 0.0f;
    framesInWindow_ = 0;
  }
  ++framesInWindow_;
  secondWindow_ += delta;
}

void GameTimer::setClock(Clock clock) { clock_ = clock ? clock : &platform::timeGetTime; }

float GameTimer::getTime() const { return static_cast<float>(clock_() / 1000.0) - origin_; }
