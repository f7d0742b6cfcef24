#pragma once
// A hand-driven clock and random stream for the particle tests.
#include "game/particles/ParticleEnv.h"

namespace ptest {

inline float g_now = 0.0f;
inline float g_delta = 1.0f / 60.0f;
inline float g_random = 0.5f;

inline float now() { return g_now; }
inline float delta() { return g_delta; }
inline float random() { return g_random; }

/// Installs the clock at time 0, step 1/60 s, and a random stream that always gives 0.5.
inline void install() {
  g_now = 0.0f;
  g_delta = 1.0f / 60.0f;
  g_random = 0.5f;
  ParticleEnv::setClock(&now, &delta);
  ParticleEnv::setRandom(&random);
}

/// Moves the clock on by dt (and makes dt the frame step).
inline void advance(float dt) {
  g_delta = dt;
  g_now += dt;
}

}  // namespace ptest
