#pragma once
// A particle system set up for a test: storage for n particles, every curve
// at its plain value, no randomness (the stream gives 0.5), spawning all at
// once unless an interval is given; and a batch that draws one group.
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleRenderBatch.h"
#include "game/particles/ParticleSystem.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace ptest {

inline void burst(ParticleSystem& s, int maxParticles, float life = 10.0f) {
  s.emitterMaxParticles.orVal = maxParticles;
  s.autoSpawnTime = false;
  s.particleSpawnTime.orVal = 0.0f;
  s.particleLifeTime.orVal = life;
}

/// One update at the current clock with the group at the origin, unrotated.
inline void step(ParticleSystem& s, const Vector3& at = Vector3()) { s.update(at, Vector3(), 0.0f); }

/// Readies batch as one frame for capacity particles holding entry alone.
inline void batchOf(ParticleRenderBatch& batch, ParticleGroupEntry& entry, int capacity) {
  batch.setFrameCount(1);
  batch.setCapacity(capacity);
  batch.createFrames();
  batch.add(&entry);
}

}  // namespace ptest
