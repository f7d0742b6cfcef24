/*
 * Runs one particle emitter whose particles and instances are parallel arrays, with the first
 * liveCount slots live. activate sizes both arrays once from emitterMaxParticles and sets up the
 * mesh or skeleton source. After that, update is called each frame. It stores the group transform,
 * handles emitter delay, life span, looping and finishing, removes particles past their life, and
 * spawns new ones from accumulated time. It then advances every live particle and runs the
 * optional ordering, magnets, advanced physics and generators. stop fades the system out over
 * stopFadeDuration until update marks it finished, and play or reset starts it again.
 */
#include "game/particles/ParticleSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/services/IDebugDraw.h"
#include "game/particles/ParticleAdvancedPhysics.h"
#include "game/particles/ParticleEnv.h"
#include "game/render/RenderManager.h"

namespace {

// Starting at -1 makes the first system "system_0"; the atomic keeps names distinct when systems
// are made from several threads.
std::atomic<int> g_systemCounter{-1};

// The carry of spawn time is capped so that a long frame does not burst.
constexpr float kMaxSpawnCarry = 1.0f / 240.0f;
constexpr float kGravity = 9.8f;
constexpr float kCollisionRadius = 0.2f;
constexpr int kCollisionMask = 8;

float u() { return ParticleEnv::random(); }
// Uniform in [-1, 1] when ParticleEnv::random is in [0, 1].
float signedU() { return 2.0f * ParticleEnv::random() - 1.0f; }

Vector3 normalized(Vector3 v) {
  v.normalize();
  return v;
}

// Rodrigues' rotation of v by angle about the unit axis k.
Vector3 rotateAbout(const Vector3& v, const Vector3& k, float angle) {
  // Skips the trigonometry for a zero angle; the formula assumes k has unit length.
  if (angle == 0.0f) return v;
  const float c = std::cos(angle), s = std::sin(angle);
  Vector3 kxv;
  k.cross(v, kxv);
  return v * c + kxv * s + k * (k.dot(v) * (1.0f - c));
}

// Sets both the configured value and the current value, so the curve reads this constant before
// its first evaluation.
void setTimeCurve(TimeCurve& c, float orVal) {
  c.orVal = orVal;
  c.value = orVal;
}

}  // namespace

// Defaults: at most 100 particles with a life of 2; additive curves start at 0 and multiplicative
// ones (size, scales, alpha, attraction) at 1.
ParticleSystem::ParticleSystem() : name("system_" + std::to_string(++g_systemCounter)) {
  emitterMaxParticles.orVal = emitterMaxParticles.value = 100;
  setTimeCurve(particleLifeTime, 2.0f);
  for (TimeCurve* c : {&particleEmitAngle, &particleFocusAngle, &particleFocusAzimuth, &particleStrech, &particleSpeed,
                       &particleSpeedX, &particleSpeedY, &particleGravityScale, &turbulenceSize, &turbulenceSpeed,
                       &uSpeed, &vSpeed, &magnetsForce[0], &magnetsForce[1], &magnetsForce[2]})
    setTimeCurve(*c, 0.0f);
  for (TimeCurve* c : {&particleSize, &particleScaleX, &particleScaleY, &particleScaleZ, &particleAlpha,
                       &magnetAttraction})
    setTimeCurve(*c, 1.0f);
  billboardSpeed.orVal = billboardSpeed.value = 1.0f;
  meshVerticesScale.orVal = meshVerticesScale.value = 1.0f;
}

ParticleSystem::~ParticleSystem() { releaseParticles(); }

Vector3 ParticleSystem::rotateByGroup(const Vector3& v) const { return rotateAbout(v, groupAxis, groupAngle); }

void ParticleSystem::activate() {
  // Runs once: later calls keep the existing storage and emitter setup.
  if (initialized) return;
  camera = RenderManager::get().getCamera();
  // A negative maximum from a file would size nothing sensible: no storage.
  const int slots = std::max(0, emitterMaxParticles.orVal);
  instances.assign(static_cast<size_t>(slots), ParticleInstance());
  particles.assign(static_cast<size_t>(slots), Particle());
  restartEmitter();
  playing = true;
  if (usePositionBySkeleton) skeletonEmitter.setup(skeletonEntity);
  if (usePositionByMesh) meshEmitter.setup(spawnMeshName);
  const float s = particleSize.orVal;
  const Vector3 half = posRandOffset + Vector3(s, s, s);
  // The box spans the random offset plus one particle size per axis. For example, offset (1,0,1)
  // and size 0.5 give (-1.5,-0.5,-1.5) to (1.5,0.5,1.5).
  bounds.setMinMax(-half, half);
  initialized = true;
}

void ParticleSystem::restartEmitter() {
  emitterMaxParticles.reset();
  emitterDelay.randomize();
  emitterLifeTime.randomize();
  emitterPulsePeriod.randomize();
  for (TimeCurve* c : {&magnetsForce[0], &magnetsForce[1], &magnetsForce[2], &particleEmitAngle, &particleFocusAngle,
                       &particleFocusAzimuth, &particleLifeTime, &particleAlpha, &particleSize, &particleScaleX,
                       &particleScaleY, &particleScaleZ, &particleStrech, &particleSpeed, &particleGravityScale,
                       &particleSpeedX, &particleSpeedY, &turbulenceSize, &turbulenceSpeed, &uSpeed, &vSpeed,
                       &magnetAttraction})
    c->reset();
  particleColor.reset();
  acceleration.reset();
  spinAxis.reset();
  magnetStopDistance.randomize();
  billboardSpeed.randomize();
  meshVerticesScale.randomize();
}

void ParticleSystem::evaluateEmitterCurves(float t) {
  for (TimeCurve* c : {&particleEmitAngle, &particleFocusAngle, &particleFocusAzimuth, &particleLifeTime,
                       &particleAlpha, &particleSize, &particleScaleX, &particleScaleY, &particleScaleZ,
                       &particleStrech, &particleSpeed, &particleGravityScale, &particleSpeedX, &particleSpeedY,
                       &turbulenceSize, &turbulenceSpeed, &uSpeed, &vSpeed, &magnetAttraction})
    c->evaluate(t);
  particleColor.evaluate(t);
  acceleration.evaluate(t);
  spinAxis.evaluate(t);
  // These three are drawn afresh at each evaluation instead of following emitter progress.
  magnetStopDistance.randomize();
  billboardSpeed.randomize();
  meshVerticesScale.randomize();
}

void ParticleSystem::update(const Vector3& position, const Vector3& axis, float angle) {
  const float now = ParticleEnv::now();
  // The time and group transform are stored before the early returns, so following particles and
  // drawDebug see the current transform even before activation or after finishing.
  currentTime = now;
  groupPosition = position;
  groupAxis = axis;
  groupAngle = angle;
  if (!initialized || finished) return;
  // After stop, the system finishes once more than stopFadeDuration has passed since stopTime.
  if (!playing && stopFadeDuration < now - stopTime) {
    finished = true;
    return;
  }
  // A negative start time marks a new cycle: the first update, after reset, or after a loop ends.
  if (emitterStartTime < 0.0f) {
    restartEmitter();
    emitterStartTime = now;
    if (autoSpawnTime && emitterMaxParticles.orVal != 0)
      particleSpawnTime.orVal = particleLifeTime.orVal / static_cast<float>(emitterMaxParticles.orVal);
    particleSpawnTime.randomize();
    spawnAccumulator = particleSpawnTime.value;  // the first particle is due at once
  }
  if (delayStartTime < 0.0f) delayStartTime = now;
  // Nothing ages or moves while the delay runs, and the delay starts again on every loop.
  if (emitterDelay.value > now - delayStartTime) return;

  const float lifeSpan = emitterLifeTime.value;
  if (lifeSpan > 0.0f) {
    // Example: a life span of 4 with 1 elapsed gives progress 0.25, the time used by every emitter
    // curve this frame.
    emitterProgress = (now - emitterStartTime) / lifeSpan;
    if (emitterProgress > 1.0f) {
      if (emitterIsLooping) {
        // Both times reset so the next update starts a fresh cycle with a new delay; this frame
        // skips ageing and spawning.
        emitterStartTime = delayStartTime = -1.0f;
        return;
      }
      // Past its life the emitter stops spawning, but what it spawned goes on
      // ageing and moving until the system finishes (they must not freeze).
      emitterDone = true;
      // Example: a life span of 3 and particle life 2 finish the system 7 after the emitter
      // started.
      finished = (now - emitterStartTime) / (lifeSpan + 2.0f * particleLifeTime.orVal) > 1.0f;
      if (finished) return;
    } else {
      emitterMaxParticles.evaluate(emitterProgress);
    }
  } else {
    // With no positive life span the emitter runs until it has spawned its maximum, unless it
    // loops.
    emitterProgress = 0.0f;
    if (spawnedCount >= emitterMaxParticles.value && !emitterIsLooping) {
      if (!emitterDone) {
        emitterDone = true;
        doneTime = now;
      }
      // The last particles had one particle life to die out since the emitter ran out.
      if (particleLifeTime.orVal < now - doneTime) finished = true;
    }
  }

  // Ageing: the dead leave their slot to the last live particle, which is
  // examined in the same pass (a dead particle is never drawn past its life).
  // A death generator fires here, where the deaths are seen, at the last
  // position.
  // Every particle moves by this frame's own step, whether or not the emitter still spawns.
  frameDelta = ParticleEnv::frameDelta();
  const bool deathGroups = enableParticleGenerator && onDead && !onCollision;
  // j only advances past a live particle, because a removal copies the last slot into j. Example:
  // 3 live with slot 0 dead: slot 2 moves to 0, liveCount becomes 2, and slot 0 is checked again.
  for (int j = 0; j < liveCount;) {
    Particle& p = particles[static_cast<size_t>(j)];
    p.age = now - p.birthTime;
    if (p.life - p.age > 0.0f) {
      ++j;
      continue;
    }
    if (deathGroups && !p.deathSpawned) {
      p.deathSpawned = true;
      // The group spawns at the instance position, which is the last position drawn.
      ParticleEnv::spawnGroup(onDeadGroupName, instances[static_cast<size_t>(j)].position);
    }
    --liveCount;
    particles[static_cast<size_t>(j)] = particles[static_cast<size_t>(liveCount)];
    instances[static_cast<size_t>(j)] = instances[static_cast<size_t>(liveCount)];
  }

  if (!emitterDone) {
    spawnAccumulator += frameDelta;
    fader.update(frameDelta);
    evaluateEmitterCurves(emitterProgress);
    const float interval = particleSpawnTime.value;
    // A curve may ask for more than the storage holds: the storage is the limit.
    const int limit = std::min(emitterMaxParticles.value, static_cast<int>(particles.size()));
    // A zero interval spawns until the limit every frame. After each spawn the carry drops to at
    // most 1/240. Example: interval 0.01 and 0.035 accumulated: one spawn leaves min(0.025,
    // 0.0042), which is below 0.01, so the loop stops. Any interval above 1/240 therefore spawns
    // at most one particle per frame.
    while (interval == 0.0f || interval <= spawnAccumulator) {
      if (liveCount >= limit) break;
      spawnAccumulator = std::min(spawnAccumulator - interval, kMaxSpawnCarry);
      spawnParticle(particles[static_cast<size_t>(liveCount)], instances[static_cast<size_t>(liveCount)]);
      ++liveCount;
      ++spawnedCount;
    }
  } else {
    // The fade of a stopped system keeps falling while its particles die out.
    fader.update(frameDelta);
  }

  for (int j = 0; j < liveCount; ++j) updateParticle(particles[static_cast<size_t>(j)], instances[static_cast<size_t>(j)]);
  // Ordering runs after every particle has its instance position for this frame, which the
  // distances use.
  if (enableOrderParticles) orderPass(now);
  applyMagnets();
  if (enableAdvancedPhysics)
    if (ParticleAdvancedPhysics* physics = ParticleEnv::advancedPhysics()) physics->apply(particles.data(), liveCount);
  if (enableParticleGenerator) ParticleGenerator::run(*this, particles.data(), liveCount);
}

// State machine: 0 marks adjacent out-of-order pairs and notes the time; 1 waits until
// orderFadeTime has passed; 2 sorts farthest first and moves to 3. State 3 and any other value do
// nothing here.
void ParticleSystem::orderPass(float now) {
  const Vector3 eye = camera ? camera->getPosition() : Vector3();
  auto distSq = [&](int i) { return vec3DistanceSq(eye, instances[static_cast<size_t>(i)].position); };
  switch (orderState) {
    case 0:
      orderMarkTime = now;
      for (int i = 1; i < liveCount; ++i)
        if (distSq(i - 1) < distSq(i)) particles[static_cast<size_t>(i)].orderMarked =
            particles[static_cast<size_t>(i - 1)].orderMarked = true;
      orderState = 1;
      orderTime = now;
      break;
    case 1:
      // The marked particles are drawn in the wrong order for a moment: they
      // stay visible (the fade is a no-op by design) until the sort.
      if (orderFadeTime < now - orderTime) orderState = 2;
      break;
    case 2: {
      bool swapped = true;
      while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < liveCount; ++i)
          if (distSq(i) < distSq(i + 1)) {
            std::swap(particles[static_cast<size_t>(i)], particles[static_cast<size_t>(i + 1)]);
            std::swap(instances[static_cast<size_t>(i)], instances[static_cast<size_t>(i + 1)]);
            swapped = true;
          }
      }
      orderState = 3;
      orderTime = now;
      break;
    }
    default:
      break;
  }
}

void ParticleSystem::play() {
  // Only a finished system restarts; a stopped one that is still fading just resumes.
  if (finished) reset();
  playing = true;
}

void ParticleSystem::stop() {
  stopTime = ParticleEnv::now();
  fader.fadeOut(stopFadeDuration);
  playing = false;
}

void ParticleSystem::reset() {
  fader.fadeIn(0.0f);
  restartEmitter();
  emitterStartTime = delayStartTime = -1.0f;
  emitterDone = false;
  finished = false;
  emitterProgress = 0.0f;
  playing = true;
  spawnAccumulator = 0.0f;
  // Dropping the live count empties the system but keeps the storage sized by activate.
  liveCount = 0;
  spawnedCount = 0;
  if (usePositionBySkeleton) skeletonEmitter.reset();
  if (usePositionByMesh) meshEmitter.reset();
}

void ParticleSystem::releaseParticles() {
  skeletonEmitter.clear();
  instances.clear();
  instances.shrink_to_fit();
  particles.clear();
  particles.shrink_to_fit();
  liveCount = 0;
}

void ParticleSystem::spawnParticle(Particle& p, ParticleInstance& inst) {
  const float now = currentTime;
  // Starts from the prototype, and every per-spawn field is then overwritten below.
  p = prototype;
  p.birthTime = now;
  p.life = particleLifeTime.value;
  p.age = 0.0f;

  const Vector3 box(signedU() * posRandOffset.x, signedU() * posRandOffset.y, signedU() * posRandOffset.z);
  const float r = innerScale >= 1.0f ? innerScale : innerScale + (1.0f - innerScale) * u();
  Vector3 shell = normalized(box) * r;
  shell = Vector3(shell.x * posRandOffset.x, shell.y * posRandOffset.y, shell.z * posRandOffset.z);
  // offsetRoundness blends two shapes: 0 keeps a uniform point in the ±posRandOffset box. 1 gives
  // the box point's direction scaled by r (from innerScale to 1) and by posRandOffset, a point on
  // a scaled ellipsoid shell.
  p.position = box * (1.0f - offsetRoundness) + shell * offsetRoundness + posOffset;
  if (usePositionByMesh) {
    p.meshVerticesScale.base = meshVerticesScale.value;
    p.meshVerticesScale.reset();
    // The mesh vertex offset is scaled by the particle's own copy of meshVerticesScale.
    p.position += meshEmitter.pickPosition() * p.meshVerticesScale.value;
  }
  if (usePositionBySkeleton) {
    // Every skeleton spawn takes a bone, followed or not, so the per-frame
    // follow below always has a real one.
    Vector3 bonePos;
    p.bone = skeletonEmitter.bonePosition(-1, bonePos);
    if (!followGroup) p.position += bonePos;
  } else if (!followGroup) {
    // Non-following particles are placed in world space once at birth; following ones keep a local
    // position that updateParticle transforms every frame.
    p.position = rotateByGroup(p.position) + groupPosition;
  }

  p.color.orVal = particleColor.value;
  if (randParticleColor > 0.0f) {
    const float k = 1.0f - randParticleColor;
    // Each channel is multiplied by a factor in [1 - rand, 1]: with rand 0.4 the factor lies in
    // [0.6, 1].
    p.color.orVal.x *= k + randParticleColor * u();
    p.color.orVal.y *= k + randParticleColor * u();
    p.color.orVal.z *= k + randParticleColor * u();
  }
  p.color.reset();

  const struct {
    LifeCurve* curve;
    float base;
  } bases[] = {{&p.alpha, particleAlpha.value},       {&p.size, particleSize.value},
               {&p.scaleX, particleScaleX.value},     {&p.scaleY, particleScaleY.value},
               {&p.scaleZ, particleScaleZ.value},     {&p.stretch, particleStrech.value},
               {&p.gravityScale, particleGravityScale.value}, {&p.turbulenceSpeed, turbulenceSpeed.value},
               {&p.uSpeed, uSpeed.value},             {&p.vSpeed, vSpeed.value},
               {&p.magnetAttraction, magnetAttraction.value}};
  // Each life curve gets the emitter's current value as its base and is then reset from it.
  for (const auto& b : bases) {
    b.curve->base = b.base;
    b.curve->reset();
  }
  p.acceleration.base = acceleration.value;
  p.acceleration.reset();

  Vector3 focus(0, 1, 0);
  focus.rotateX(particleFocusAngle.value * kParticleDegToRad);
  focus.rotateY(particleFocusAzimuth.value * kParticleDegToRad);
  Vector3 dir(0, 1, 0);
  dir.rotateX(particleEmitAngle.value * kParticleDegToRad);
  dir.rotateY(u() * 6.2831855f - 3.1415927f);
  // The velocity is the normalized sum of the focus direction and an emission direction. The focus
  // is up, tilted by the focus angle and azimuth. The emission direction is up, tilted by the emit
  // angle and turned to a random azimuth in [-π, π). The sum is scaled by speed, and the fixed X
  // and Y speeds are then added.
  p.vel.base = normalized(dir + focus) * particleSpeed.value;
  p.vel.base.x += particleSpeedX.value;
  p.vel.base.y += particleSpeedY.value;
  p.vel.reset();

  const Vector3 angles(initAngles.x + signedU() * randomAngles.x, initAngles.y + signedU() * randomAngles.y,
                       initAngles.z + signedU() * randomAngles.z);
  // Only the length of the angle vector counts: angles (30, 40, 0) add 50 degrees to the group
  // angle.
  inst.rotation = groupAngle + angles.length() * kParticleDegToRad;
  const Vector3 rate(rotationRate.x + signedU() * randomRotationRate.x,
                     rotationRate.y + signedU() * randomRotationRate.y,
                     rotationRate.z + signedU() * randomRotationRate.z);
  inst.rotationAxis = normalized(groupAxis + angles + rate);
  p.rotationRate = (rate.x + rate.y + rate.z) * kParticleDegToRad;

  // Rounding u × n gives a tile from 0 to variantCount inclusive; with 4 variants a draw near 1
  // gives 4.
  p.tile = variantCount > 0 ? std::floor(0.5f + u() * static_cast<float>(variantCount)) : 0.0f;
  inst.uOffset = inst.vOffset = 0.0f;

  p.spinAxis = spinAxis.value;
  // The spin axis carries the speed in its size: (0, 90, 0) gives a base of π/2 about +y once
  // normalized.
  p.spinAngle.base = (std::fabs(p.spinAxis.x) + std::fabs(p.spinAxis.y) + std::fabs(p.spinAxis.z)) * kParticleDegToRad;
  p.spinAxis.normalize();
  p.spinAngle.reset();

  p.hit = p.collided = p.touchedFloor = false;
  // Squared, so applyMagnets can compare it with lengthSq without a square root.
  p.magnetStopDistanceSq = magnetStopDistance.value * magnetStopDistance.value;
  p.visibility = 1;
  p.orderMarked = false;
  p.collisionSpawned = p.deathSpawned = false;
}

namespace {
// Frame k of an animation of n frames by cycle type: 0 holds the last, 1
// loops, 2 runs back after the end; others are left as they are.
int cycleFrame(int k, int n, int cycle) {
  // With n = 4 and k = 6: hold gives 3, loop gives 2, and run-back gives 4 - 1 - 2 = 1.
  switch (cycle) {
    case 0: return std::min(k, n - 1);
    case 1: return k % n;
    case 2: return k > n - 1 ? n - 1 - (k % n) : k;
    default: return k;
  }
}
}  // namespace

void ParticleSystem::updateParticle(Particle& p, ParticleInstance& inst) {
  const float dt = frameDelta;
  // Normalized age, where life 1 and age 0.25 give 0.25; a zero life evaluates every curve at 0.
  const float t = p.life > 0.0f ? p.age / p.life : 0.0f;

  p.alpha.evaluate(t);
  p.color.evaluate(t);
  inst.color = p.color.value;
  // Drawn alpha is visibility times the particle's alpha curve times the system fade, so stop
  // fades every particle together.
  inst.alpha = static_cast<float>(p.visibility) * p.alpha.value * fader.value;

  p.scaleX.evaluate(t);
  p.scaleY.evaluate(t);
  p.scaleZ.evaluate(t);
  p.size.evaluate(t);
  inst.scale = Vector3(p.scaleX.value, p.scaleY.value, p.scaleZ.value) * p.size.value;

  p.stretch.evaluate(t);
  const float w = p.stretch.value;
  Vector3 s(std::fabs(w * p.vel.value.x) + 1.0f, std::fabs(w * p.vel.value.y) + 1.0f,
            std::fabs(w * p.vel.value.z) + 1.0f);
  // Each axis stretches by 1 + |stretch × velocity|; mode 1 gives x and z the larger of the two.
  if (particleStretchMode == 1) s.x = s.z = std::max(s.x, s.z);
  inst.stretch = s;

  p.previousPosition = p.position;
  p.acceleration.evaluate(t);
  p.gravityScale.evaluate(t);
  const Vector3 a = Vector3(0.0f, -kGravity * p.gravityScale.value, 0.0f) + rotateByGroup(p.acceleration.value);
  p.vel.base += a * dt;
  p.vel.evaluate(t);
  // Gravity pulls along world -y while the configured acceleration turns with the group. The base
  // velocity is integrated first and then shaped by its curve.
  p.position += rotateByGroup(p.vel.value) * dt;

  p.turbulenceSpeed.evaluate(t);
  const float turbulence = p.turbulenceSpeed.value;
  if (turbulence > 0.0f && !p.collided) {
    const float nx = turbulenceNoise(Vector3(currentTime, p.position.y, p.position.z));
    const float nz = turbulenceNoise(Vector3(p.position.x, p.position.y, currentTime));
    // Turbulence changes the base velocity in x and z only, so it takes effect from the next
    // frame's move, and collided particles get none.
    p.vel.base += Vector3(nx * turbulence, 0.0f, nz * turbulence);
  }
  if (!p.collided) inst.rotation += p.rotationRate * dt;

  inst.nextFrame = 0.0f;
  if (animFrames > 0) {
    const float x = static_cast<float>(animFramerate) * p.age;
    const float whole = std::floor(x);
    const int f = cycleFrame(static_cast<int>(whole), animFrames, animCycleType);
    const int g = cycleFrame(static_cast<int>(whole) + 1, animFrames, animCycleType);
    // Example: framerate 10 and age 0.25 give x = 2.5, so the tile is 2 and, with blending,
    // nextFrame is 3.5: the next tile plus the fraction toward it.
    if (animBlend) inst.nextFrame = static_cast<float>(g) + (x - whole);
    p.tile = static_cast<float>(f);
  }
  inst.tile = p.tile;

  p.uSpeed.evaluate(t);
  p.vSpeed.evaluate(t);
  inst.uOffset += p.uSpeed.value * dt;
  // The offsets wrap only above 1, so negative speeds keep decreasing.
  if (inst.uOffset > 1.0f) inst.uOffset -= 1.0f;
  inst.vOffset += p.vSpeed.value * dt;
  if (inst.vOffset > 1.0f) inst.vOffset -= 1.0f;

  p.spinAngle.evaluate(t);
  if (p.spinAngle.value != 0.0f)
    p.position = rotateAbout(p.position - groupPosition, p.spinAxis, p.spinAngle.value) + groupPosition;
  p.magnetAttraction.evaluate(t);

  if (followGroup) {
    if (usePositionBySkeleton) {
      Vector3 bonePos;
      skeletonEmitter.bonePosition(p.bone, bonePos);
      // A following skeleton particle sits at its bone's current position plus its own offset.
      inst.position = bonePos + p.position;
    } else {
      inst.position = rotateByGroup(p.position) + groupPosition;
    }
  } else {
    inst.position = p.position;
  }
  // Collision runs after the instance position is set, so a pushed-back position is drawn from the
  // next frame on.
  if (enableCollision) collideParticle(p);
}

void ParticleSystem::collideParticle(Particle& p) {
  const Vector3 d = p.position - p.previousPosition;
  // The sweep covers this frame's move, and a failed query counts as no hit.
  if (!ParticleEnv::sweep(p.previousPosition, p.previousPosition + d, kCollisionMask, &sweepResult,
                          kCollisionRadius))
    sweepResult.hit = false;
  p.hit = sweepResult.hit;
  if (!p.hit) return;
  const Vector3 n = sweepResult.normal;
  p.hitNormal = n;
  // touchedFloor stays set once any hit normal pointed mostly up.
  if (!p.touchedFloor) p.touchedFloor = n.y > 0.5f;
  if (collisionIsTrigger) {
    // A trigger collision records the first contact and lets the particle move on through.
    if (!p.collided) p.collisionPoint = sweepResult.point;
    p.collided = true;
    return;
  }
  const float kx = std::fabs(n.x) > 0.5f ? 2.0f : 1.0f;
  const float kz = std::fabs(n.z) > 0.5f ? 2.0f : 1.0f;
  const float s = p.size.value * 0.6f;
  // The particle is pushed out along the normal by 0.6 of its size, doubled on mostly-x or
  // mostly-z normals, and then stops. Example: size 1 and normal (1,0,0) give an offset of 1.2 in
  // x.
  p.collisionPoint = sweepResult.point + Vector3(n.x * s * kx, n.y * s, n.z * s * kz);
  p.position = p.collisionPoint;
  p.vel.base = Vector3();
  p.collided = true;
}

void ParticleSystem::applyMagnets() {
  for (int i = 0; i < 3; ++i) {
    // Magnet strength follows the emitter's progress, not each particle's age.
    magnetsForce[i].evaluate(emitterProgress);
    const float force = magnetsForce[i].value;
    if (force == 0.0f || liveCount == 0) continue;
    const float k = magnetDistanceAtt * magnetsDistanceAttenuation[i];
    const Vector3 m = magnetsPosition[i] + groupPosition;
    for (int j = 0; j < liveCount; ++j) {
      Particle& p = particles[static_cast<size_t>(j)];
      if (p.magnetAttraction.value == 0.0f) return;
      // The distance is measured from the drawn position, while the pull below is added to the
      // base velocity.
      const Vector3 v = m - instances[static_cast<size_t>(j)].position;
      const float q = v.lengthSq();
      // Inside the stop distance the particle is snapped onto the magnet and its base velocity and
      // acceleration are cleared; the pull is still added after.
      if (p.magnetStopDistanceSq > 0.0f && q < p.magnetStopDistanceSq) {
        p.vel.base = Vector3();
        p.acceleration.base = Vector3();
        p.position = m;
      }
      // The force falls off with squared distance: force 2, attenuation 0.5 and q = 4 give 2 / 3,
      // scaled by attraction and the frame step.
      p.vel.base += normalized(v) * (force / (q * k + 1.0f)) * p.magnetAttraction.value * frameDelta;
    }
  }
}

void ParticleGenerator::run(ParticleSystem& s, Particle* particles, int n) {
  if (s.onCollisionFloor)
    for (int i = 0; i < n; ++i) {
      Particle& p = particles[i];
      // collisionSpawned is shared by both generators, so each particle starts at most one group,
      // and the floor check runs first.
      if (!p.collisionSpawned && p.collided && p.hitNormal.y > 0.6f) {
        ParticleEnv::spawnGroup(s.onCollisionFloorGroupName, p.collisionPoint);
        p.collisionSpawned = true;
      }
    }
  if (s.onCollision) {
    for (int i = 0; i < n; ++i) {
      Particle& p = particles[i];
      if (!p.collisionSpawned && p.collided) {
        ParticleEnv::spawnGroup(s.onCollisionGroupName, p.collisionPoint);
        p.collisionSpawned = true;
      }
    }
  }
  // Deaths are started where the particles age out (ParticleSystem::update):
  // by this point of the frame the dead have already left their slots.
}

// Value noise over unit cells: a cell's corners hash to n, n+1 along x, +57 along y and +21 along
// z, so n+78 is the corner offset in both y and z. The corners blend with cosine weights, and the
// result stays within [-1, 1] because every hash is a sine.
float turbulenceNoise(const Vector3& p) {
  const float X = std::floor(p.x), Y = std::floor(p.y), Z = std::floor(p.z);
  const float fx = p.x - X, fy = p.y - Y, fz = p.z - Z;
  const float n = X + 57.0f * Y + 21.0f * Z;
  auto h = [](float k) { return std::sin(k * std::cos(k)); };
  const float pi = std::acos(-1.0f);
  const float wx = 0.5f - 0.5f * std::cos(pi * fx), wy = 0.5f - 0.5f * std::cos(pi * fy),
              wz = 0.5f - 0.5f * std::cos(pi * fz);
  auto mix = [](float x, float y, float w) { return x + (y - x) * w; };
  const float a = mix(h(n), h(n + 1), wx), b = mix(h(n + 57), h(n + 58), wx);
  const float c = mix(h(n + 21), h(n + 22), wx), d = mix(h(n + 78), h(n + 79), wx);
  return mix(mix(a, b, wy), mix(c, d, wy), wz);
}

void ParticleSystem::drawDebug() const {
  IDebugDraw* draw = IDebugDraw::current();
  if (draw == nullptr) return;
  D3DXMATRIX rotation, translation, world;
  D3DXMatrixRotationAxis(&rotation, &groupAxis, groupAngle);
  D3DXMatrixTranslation(&translation, groupPosition.x, groupPosition.y, groupPosition.z);
  // The world matrix rotates about the group axis and then translates to the group position, so
  // the boxes below are drawn in the group's local space.
  D3DXMatrixMultiply(&world, &rotation, &translation);
  draw->setWorldTransform(world);
  draw->drawDebugAxes();
  const Vector3 lo = posOffset - posRandOffset, hi = posOffset + posRandOffset;
  draw->drawDebugBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, 0xff00ff00u);
  for (const Vector3& m : magnetsPosition)
    draw->drawDebugBox(m.x - 0.15f, m.y - 0.15f, m.z - 0.15f, m.x + 0.15f, m.y + 0.15f, m.z + 0.15f, 0xff0000ffu);
}
