#pragma once
// Seconds timer over the platform's millisecond tick count.

class MathTimer {
 public:
  /// The clock: platform tick count in milliseconds / 1000 (seconds).
  static double now();
  /// Restarts: startTime = last = now.
  void start();
  /// Seconds since start(); also moves last to now.
  double elapsed();
  /// Seconds since the previous tick (or start); stored in delta.
  double tick();

  double delta = 0.0;      ///< Seconds between the last two ticks.
  double startTime = 0.0;  ///< Clock reading at start() (seconds).
  double last = 0.0;       ///< Clock reading at the last tick, elapsed or start (seconds).
};
