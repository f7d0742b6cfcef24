#pragma once
// One CPU particle system: the description of an emitter and its particles (as
// the particle system file carries it), then the emitter's run-time state with
// fixed storage for its particles and their instance records.
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/Fader.h"
#include "game/core/TimeCurve.h"
#include "game/core/Vector3.h"
#include "game/particles/Particle.h"
#include "game/particles/ParticleCurves.h"
#include "game/particles/ParticleEmitters.h"
#include "game/physics/SweepHit.h"

class CameraComp;

/// Degrees to radians as the descriptions use it.
constexpr float kParticleDegToRad = 0.0174532924f;

class ParticleSystem {
 public:
  /// Every description field at its constructor value, named "system_<n>" from a process-wide counter.
  ParticleSystem();
  ParticleSystem(const ParticleSystem&) = default;
  ParticleSystem& operator=(const ParticleSystem&) = default;
  /// Releases the particles.
  ~ParticleSystem();

  // ---- description ----
  std::string name;
  Particle prototype;  ///< its life curves are part of the description
  bool emitterIsLooping = true;
  IntTimeCurve emitterMaxParticles;
  RandomValue emitterDelay;
  RandomValue emitterLifeTime;
  RandomValue emitterPulsePeriod;
  RandomValue particleSpawnTime;
  bool autoSpawnTime = true;
  TimeCurve particleLifeTime;
  TimeCurve particleEmitAngle, particleFocusAngle, particleFocusAzimuth;
  Vector3 posOffset, posRandOffset;
  float offsetRoundness = 1.0f;
  float innerScale = 0.0f;
  bool usePositionBySkeleton = false;
  std::string skeletonEntity;
  bool usePositionByMesh = false;
  std::string spawnMeshName;
  float stepSize = 1.0f;
  TimeCurve particleSize, particleScaleX, particleScaleY, particleScaleZ;
  TimeCurve particleStrech;
  int particleStretchMode = 0;
  TimeCurve particleSpeed, particleSpeedX, particleSpeedY;
  TimeCurve particleGravityScale;
  VectorTimeCurve acceleration;
  bool followGroup = false;
  TimeCurve turbulenceSize, turbulenceSpeed;
  RandomValue billboardSpeed;
  Vector3 initAngles, randomAngles, rotationRate, randomRotationRate;
  bool billboardRotation = true;
  VectorTimeCurve spinAxis;
  int blendType = 0;
  bool zenable = true;
  std::string meshName = "particle";
  int facingType = 0;
  TimeCurve particleAlpha;
  ColorCurve particleColor{Vector3(255, 255, 255)};
  float randParticleColor = 0.0f;
  int mixColorTextureType = 0;
  bool softParticles = true;
  float softParticlesScale = 1000.0f;
  std::string textureName = "tile_test";
  int tilesX = 1, tilesY = 1;
  int variantCount = 0;
  int animFrames = 0;
  bool animBlend = false;
  int animFramerate = 1;
  int animCycleType = 0;
  TimeCurve uSpeed, vSpeed;
  Vector3 magnetsPosition[3];
  TimeCurve magnetsForce[3];
  float magnetsDistanceAttenuation[3] = {0.0f, 0.0f, 0.0f};
  float magnetDistanceAtt = 1.0f;
  RandomValue magnetStopDistance;
  TimeCurve magnetAttraction;
  bool enableCollision = false;
  SweepHit sweepResult;  ///< reused by every collision sweep of the system
  bool collisionIsTrigger = false;
  bool enableAdvancedPhysics = false;
  bool enableOrderParticles = false;
  float orderFrecuency = 3.0f;
  int orderState = 0;
  float orderTime = 0.0f;
  RandomValue meshVerticesScale;
  float orderFadeTime = 1.0f;
  bool enableParticleGenerator = false;
  bool onCollisionFloor = false, onCollision = false, onDead = false;
  std::string onCollisionGroupName, onCollisionFloorGroupName, onDeadGroupName;
  float stopFadeDuration = 1.0f;

  // ---- run-time ----
  CameraComp* camera = nullptr;
  float delayStartTime = -1.0f;
  float emitterStartTime = -1.0f;
  float currentTime = 0.0f;
  float spawnAccumulator = 0.0f;
  float emitterProgress = 0.0f;
  bool emitterDone = false;
  bool playing = false;
  bool initialized = false;
  bool finished = false;
  int liveCount = 0;
  int spawnedCount = 0;
  float doneTime = 0.0f;
  std::vector<ParticleInstance> instances;
  std::vector<Particle> particles;
  AABB bounds;
  Vector3 groupPosition, groupAxis;
  float groupAngle = 0.0f;
  float frameDelta = 0.0f;
  SkeletonEmitter skeletonEmitter;
  MeshEmitter meshEmitter;
  float orderMarkTime = 0.0f;
  Fader fader;
  float stopTime = 0.0f;

  /// First-time set-up: storage, emitter curves, spawn points, bounds; once only.
  void activate();
  /// One frame of simulation with the group's position and rotation (axis, angle in radians).
  void update(const Vector3& position, const Vector3& axis, float angle);
  /// Resets a finished system, then plays.
  void play();
  /// Starts the stop fade.
  void stop();
  /// Back to the state right after activation.
  void reset();
  /// Empties the storage and switches the skeleton emitter off.
  void releaseParticles();
  /// The local bounds of the emitter volume.
  void getBounds(AABB& out) const { out = bounds; }
  /// Re-randomises and restarts every emitter curve.
  void restartEmitter();
  /// Initialises particle slot p and its instance record.
  void spawnParticle(Particle& p, ParticleInstance& inst);
  /// One frame of one particle.
  void updateParticle(Particle& p, ParticleInstance& inst);
  /// One sweep of the particle and its response.
  void collideParticle(Particle& p);
  /// Pulls the live particles toward the magnets.
  void applyMagnets();
  /// Debug lines of the emitter: axes, the spawn box, the magnets.
  void drawDebug() const;
  /// Rotates v by the group rotation (groupAngle about groupAxis).
  Vector3 rotateByGroup(const Vector3& v) const;

 private:
  void evaluateEmitterCurves(float t);
  void orderPass(float now);
};

/// Starts further groups where particles land, collide or die.
struct ParticleGenerator {
  /// The generator pass of a system over its first n particles.
  static void run(ParticleSystem& system, Particle* particles, int n);
};

/// Smooth value noise of a point, as the turbulence uses it.
float turbulenceNoise(const Vector3& p);
