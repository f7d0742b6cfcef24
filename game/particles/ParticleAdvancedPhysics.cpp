/*
 * Pushes particles away from the player and from a recent smash. setPlayer starts following a
 * transform and subscribes to the smash event. update, once per frame, derives the player's step
 * and whether the smash window is open. apply then runs both pushes on each live particle. apply
 * and the push methods only read that per-frame state, so update must run before them each frame.
 */
#include "game/particles/ParticleAdvancedPhysics.h"

#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/particles/Particle.h"
#include "game/particles/ParticleEnv.h"

namespace {
// Player push: two rings around the player.
constexpr float kInnerRadiusSq = 2.0f;
constexpr float kOuterRadiusSq = 10.0f;
constexpr float kStepGain = 100.0f;
constexpr float kScale = 1.0f;
constexpr float kInnerFactor = 0.01f;
constexpr float kOuterFactor = 0.05f;
constexpr float kInnerUp = 1.0f;
constexpr float kOuterUp = 0.25f;
constexpr float kInnerDisplacement = 0.04f;
constexpr float kOuterDisplacement = 0.0f;
// Smash push.
constexpr float kSmashRadiusSq = 25.0f;
constexpr float kSmashHorizontal = 0.05f;
constexpr float kSmashUp = 0.02f;
constexpr float kSmashDisplacement = 10.0f;
// A step shorter than this (squared) is standing still.
constexpr float kStillStepSq = 0.01f;
}  // namespace

ParticleAdvancedPhysics::~ParticleAdvancedPhysics() {
  // The unsubscribe happens only when setPlayer subscribed, and it uses the same listener key as
  // that subscription.
  if (subscribed_) EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
}

void ParticleAdvancedPhysics::setPlayer(TransformComp* transform) {
  playerTransform = transform;
  EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
  subscribed_ = true;
}

void ParticleAdvancedPhysics::update() {
  if (playerTransform == nullptr) return;
  const Vector3 p = playerTransform->getPosition();
  // The step is measured from the position stored at the previous update, so the push strength
  // follows per-frame movement.
  playerStep = p - lastPlayerPosition;
  lastPlayerPosition = p;
  playerStepLengthSq = playerStep.lengthSq();
  // Steps shorter than 0.1 units (0.01 squared) count as standing still, so the push factor k
  // below becomes 0.
  if (playerStepLengthSq < kStillStepSq) playerStepLengthSq = 0.0f;
  // The window is open while fewer than smashWindow seconds (0.5 by default) have passed since
  // onSmash stored the time.
  smashActive = ParticleEnv::now() - smashTime < smashWindow;
}

void ParticleAdvancedPhysics::apply(Particle* particles, int liveCount) const {
  for (int i = 0; i < liveCount; ++i) {
    pushFromPlayer(particles[i]);
    pushFromSmash(particles[i]);
  }
}

void ParticleAdvancedPhysics::pushFromPlayer(Particle& p) const {
  Vector3 d = p.position - lastPlayerPosition;
  const float l = d.lengthSq();
  float ring, up, displacement, radiusSq;
  // Squared distances below 2 use the inner ring, those from 2 up to 10 use the outer ring, and
  // particles farther out are left alone.
  if (l < kInnerRadiusSq) {
    radiusSq = kInnerRadiusSq, ring = kInnerFactor, up = kInnerUp, displacement = kInnerDisplacement;
  } else if (l < kOuterRadiusSq) {
    radiusSq = kOuterRadiusSq, ring = kOuterFactor, up = kOuterUp, displacement = kOuterDisplacement;
  } else {
    return;
  }
  const float f = 1.0f - l / radiusSq;
  d.normalize();
  // Example: a particle at squared distance 1 is in the inner ring, so f = 1 - 1/2 = 0.5. With a
  // step of squared length 0.04, k = 0.04 x 100 x 0.5 x 1 x 0.01 = 0.02, added along d on x and z
  // and, times up = 1, on y.
  const float k = playerStepLengthSq * kStepGain * f * kScale * ring;
  p.vel.base.x += d.x * k;
  p.vel.base.z += d.z * k;
  p.vel.base.y += k * up;
  p.position += d * displacement;
  p.touchedFloor = false;
}

void ParticleAdvancedPhysics::pushFromSmash(Particle& p) const {
  if (!smashActive) return;
  Vector3 d = p.position - smashSource;
  const float l = d.lengthSq();
  // The falloff uses the full 3D distance, but the push direction is flattened to the horizontal
  // plane.
  d.y = 0.0f;
  d.normalize();
  if (l >= kSmashRadiusSq) return;
  // Example: squared distance 9 gives f = 1 - 9/25 = 0.64 and v = (0.032 dx, 0.0128, 0.032 dz).
  // The position moves by ten times v and the velocity gains v.
  const float f = 1.0f - l / kSmashRadiusSq;
  const Vector3 v(d.x * f * kSmashHorizontal, f * kSmashUp, d.z * f * kSmashHorizontal);
  p.position += v * kSmashDisplacement;
  p.vel.base += v;
}

void ParticleAdvancedPhysics::onSmash(Event& event) {
  smashTime = ParticleEnv::now();
  // Without a "source" parameter the smash is centred on a default-constructed Vector3.
  smashSource = event.params.get<Vector3>("source", Vector3());
}
