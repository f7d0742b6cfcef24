/*
 * Routes the particle code's outside needs (clock, random numbers, sweeps, group spawning and the
 * advanced-physics state) through replaceable function pointers. Each pointer starts at a default
 * reaching the game timer, the shared random generator or the physics world. Passing null to a
 * setter restores that default, except for the spawner and the physics state, which just become
 * empty.
 */
#include "game/particles/ParticleEnv.h"

#include <mutex>

#include "game/core/GameTimer.h"
#include "game/core/RandomGenerator.h"
#include "game/physics/SweepHit.h"
#include "game/physics/SweepQueries.h"

namespace {

float timerNow() { return GameTimer::get().getTime(); }
float timerDelta() { return GameTimer::get().delta; }
float sharedRandom() { return RandomGenerator::get().next(); }

// The physics queries are made for the main thread; particle updates run on
// workers, so their sweeps take turns.
std::mutex g_sweepMutex;
// The lock covers only this default sweep; a sweep installed through setSweep runs without it.
bool worldSweep(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius) {
  std::lock_guard<std::mutex> lock(g_sweepMutex);
  return sphereCastHit(from, to, mask, out, radius);
}

ParticleEnv::NowFn g_now = &timerNow;
ParticleEnv::DeltaFn g_delta = &timerDelta;
ParticleEnv::RandomFn g_random = &sharedRandom;
ParticleEnv::SweepFn g_sweep = &worldSweep;
ParticleEnv::SpawnFn g_spawn = nullptr;
ParticleAdvancedPhysics* g_physics = nullptr;

}  // namespace

namespace ParticleEnv {

float now() { return g_now(); }
float frameDelta() { return g_delta(); }
float random() { return g_random(); }

bool sweep(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius) {
  return g_sweep(from, to, mask, out, radius);
}

void spawnGroup(const std::string& group, const Vector3& position) {
  // Without an installed spawner, a group start request is silently dropped.
  if (g_spawn != nullptr) g_spawn(group, position);
}

ParticleAdvancedPhysics* advancedPhysics() { return g_physics; }

void setClock(NowFn now, DeltaFn delta) {
  // The two clock functions are swapped together, and each null falls back on its own to the game
  // timer.
  g_now = now ? now : &timerNow;
  g_delta = delta ? delta : &timerDelta;
}

void setRandom(RandomFn random) { g_random = random ? random : &sharedRandom; }
void setSweep(SweepFn sweep) { g_sweep = sweep ? sweep : &worldSweep; }
void setSpawner(SpawnFn spawn) { g_spawn = spawn; }
void setAdvancedPhysics(ParticleAdvancedPhysics* physics) { g_physics = physics; }

}  // namespace ParticleEnv
