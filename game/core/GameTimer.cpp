#include "game/core/GameTimer.h"

#include "platform/base/Clock.h"

namespace {
// One long frame (a breakpoint, a load, dragging the window) counts as at most 0.2 s.
constexpr float kMaxRawDelta = 0.2f;
constexpr float kKeep = 0.99f;
constexpr float kTake = 0.01f;
}  // namespace

GameTimer::GameTimer(Clock clock)
    : delta(1.0f / 60.0f),
      clockDelta(1.0f / 60.0f),
      smoothedDelta(1.0f / 60.0f),
      clock_(clock ? clock : &platform::timeGetTime) {}

void GameTimer::update() {
  const uint32_t now = clock_();
  // Unsigned difference: stays right across the 32-bit wrap of the clock.
  const float seconds = static_cast<float>(now - lastTick_) / 1000.0f;
  const float raw = seconds > kMaxRawDelta ? kMaxRawDelta : seconds;
  lastTick_ = now;
  ++frameCount;
  smoothedDelta = smoothedDelta * kKeep + raw * kTake;
  clockDelta = smoothedDelta * timeScale;
  delta = paused_ ? 0.0f : clockDelta;
  // The first tick has no frame before it to measure.
  frameTime = paused_ ? 0.0f : (frameCount == 1 ? raw : seconds) * timeScale;
  if (secondWindow_ + clockDelta > 1.0f) {
    fps = framesInWindow_;
    secondWindow_ = 0.0f;
    framesInWindow_ = 0;
  }
  ++framesInWindow_;
  secondWindow_ += clockDelta;
}

void GameTimer::setPaused(bool paused) {
  if (paused == paused_) return;
  if (paused)
    pausedAt_ = getTime();
  else
    origin_ = clockSeconds() - pausedAt_;
  paused_ = paused;
}

void GameTimer::setClock(Clock clock) { clock_ = clock ? clock : &platform::timeGetTime; }

float GameTimer::getTime() const { return paused_ ? pausedAt_ : clockSeconds() - origin_; }

float GameTimer::getClockTime() const { return clockSeconds() + 1.0f; }
