/*
 * Measures seconds from the platform millisecond count. elapsed and tick both move last, so
 * calling elapsed shortens the delta that the next tick returns.
 */
#include "game/core/MathTimer.h"

#include "platform/base/Clock.h"

double MathTimer::now() { return static_cast<double>(platform::timeGetTime()) / 1000.0; }

void MathTimer::start() {
  startTime = now();
  last = startTime;
}

double MathTimer::elapsed() {
  last = now();
  return last - startTime;
}

double MathTimer::tick() {
  const double t = now();
  delta = t - last;
  last = t;
  return delta;
}
