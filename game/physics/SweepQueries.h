#pragma once
// Sphere sweeps through the physics world: what a ball moving from one point
// to another would hit first. Main thread only, never while the world steps.
#include <string>

#include <LinearMath/btVector3.h>

#include "game/core/Vector3.h"
#include "game/physics/SweepHit.h"

class PhysicBodyComp;

/// Sweeps a sphere from from to to against the groups in mask (-2 = static only); out receives the hit body.
bool sphereCastBt(const btVector3& from, const btVector3& to, int mask, float radius, PhysicBodyComp** out);
/// Sweeps a sphere; out (when given) receives the first hit, or a cleared record.
bool sphereCastHitBt(const btVector3& from, const btVector3& to, int mask, SweepHit* out, float radius);
/// Bodies a sweep passes through: true for one the sweep must not hit.
using SweepSkip = bool (*)(const PhysicBodyComp* body);

/// sphereCastHitBt that passes through the bodies skip names.
bool sphereCastHitBt(const btVector3& from, const btVector3& to, int mask, SweepHit* out, float radius, SweepSkip skip);
/// sphereCastBt on game vectors.
bool sphereCast(const Vector3& from, const Vector3& to, int mask, float radius, PhysicBodyComp** out);
/// sphereCastHitBt on game vectors.
bool sphereCastHit(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius);
/// sphereCastHitBt on game vectors, passing through the bodies skip names.
bool sphereCastHit(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius, SweepSkip skip);
/// Height of position above the origin of the static entity below it (20 units at most), or -1; name receives that entity's name.
float heightAboveGround(const Vector3& position, std::string& name);
/// Name of the entity under body, or the empty string.
std::string getGroundEntityName(PhysicBodyComp* body);
