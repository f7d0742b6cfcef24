#pragma once
// A level that sweeps between 0 and 1 over a duration; owners read `value`
// directly as an alpha or a blend factor.

class Fader {
 public:
  /// Starts full (1.0), rising, with a 0.25 s sweep.
  Fader() = default;

  /// Moves the value by delta / duration toward the current end, clamped to 0..1 (seconds).
  void update(float delta);
  /// Starts rising over the given seconds; 0 jumps to 1 at once.
  void fadeIn(float duration_);
  /// Starts falling over the given seconds; 0 jumps to 0 at once.
  void fadeOut(float duration_);
  /// Jumps to 0, then rises over the given seconds (at once for 0: a sweep of no length is over).
  void restart(float duration_) {
    fadeOut(0.0f);
    fadeIn(duration_);
  }

  float value = 1.0f;      ///< Current level, 0..1.
  float duration = 0.25f;  ///< Seconds for a full sweep.
  bool fadingOut = false;  ///< True while falling toward 0.
};
