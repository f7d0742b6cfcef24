#pragma once
// What the particle simulation takes from the world around it: the game clock,
// uniform random numbers, sphere sweeps and the starting of further groups.
// The defaults reach the game timer, the shared random generator, the physics
// world and the particle manager; tests swap in their own clock and stream.
#include <string>

#include "game/core/Vector3.h"

struct SweepHit;
class ParticleAdvancedPhysics;

namespace ParticleEnv {

/// Game time in seconds.
using NowFn = float (*)();
/// Frame step in seconds.
using DeltaFn = float (*)();
/// A uniform number in [0, 1].
using RandomFn = float (*)();
/// Sweeps a sphere; true and out filled on a hit.
using SweepFn = bool (*)(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius);
/// Starts the named group at a position (may be called from worker threads).
using SpawnFn = void (*)(const std::string& group, const Vector3& position);

/// Current game time (seconds).
float now();
/// Current frame step (seconds).
float frameDelta();
/// A uniform random number in [0, 1].
float random();
/// One sphere sweep; false when nothing was hit or no world answers.
bool sweep(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius);
/// Requests a group start at the position.
void spawnGroup(const std::string& group, const Vector3& position);
/// The advanced-physics state particles read, or null.
ParticleAdvancedPhysics* advancedPhysics();

/// Installs a clock (null: the game timer).
void setClock(NowFn now, DeltaFn delta);
/// Installs a random source (null: the shared random generator).
void setRandom(RandomFn random);
/// Installs the sweep (null: the physics world's sphere sweep).
void setSweep(SweepFn sweep);
/// Installs the group starter (null: nothing starts).
void setSpawner(SpawnFn spawn);
/// Installs the advanced-physics state (null: none).
void setAdvancedPhysics(ParticleAdvancedPhysics* physics);

}  // namespace ParticleEnv
