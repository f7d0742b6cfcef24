#pragma once
// One live particle and the 84-byte record the GPU draws it from.
#include "game/core/Vector3.h"
#include "game/particles/ParticleCurves.h"

/// Per-instance data of one drawn particle: stream 1 of the instanced draw.
struct ParticleInstance {
  Vector3 position;      ///< drawn position, world space
  Vector3 color;         ///< colour curve value
  float alpha = 0.0f;    ///< visibility x alpha value x stop fade
  Vector3 scale;         ///< scale x/y/z values x size value
  float tile = 0.0f;     ///< texture tile or animation frame
  float nextFrame = 0.0f;  ///< 0, or next frame + blend fraction
  float uOffset = 0.0f;  ///< texture scroll in u
  float vOffset = 0.0f;  ///< texture scroll in v
  Vector3 rotationAxis;  ///< billboard rotation axis
  float rotation = 0.0f;  ///< billboard rotation, radians
  Vector3 stretch;       ///< stretch along the velocity
};
static_assert(sizeof(ParticleInstance) == 84, "the instance stream is 84 bytes a particle");

/// One particle slot of a system; the description's prototype has the same layout.
struct Particle {
  float life = 0.0f;       ///< life time, seconds
  float birthTime = 0.0f;  ///< spawn time, seconds
  float age = 0.0f;        ///< now - birthTime
  LifeCurve billboardSpeed;
  LifeCurve alpha;
  ColorCurve color;
  LifeCurve size, scaleX, scaleY, scaleZ, stretch;
  LifeVectorCurve vel;  ///< base: the particle's velocity; value: the velocity applied
  LifeCurve gravityScale;
  LifeVectorCurve acceleration;
  Vector3 spinAxis;  ///< unit axis of the spin about the group position
  LifeCurve spinAngle;
  LifeCurve turbulenceSize, turbulenceSpeed;
  Vector3 position;          ///< group space with followGroup, else world space
  Vector3 collisionPoint;    ///< first hit point, or the resting point after a solid hit
  Vector3 previousPosition;  ///< position before this frame's move
  float rotationRate = 0.0f;  ///< billboard rotation, radians per second
  float tile = 0.0f;          ///< texture tile index
  LifeCurve uSpeed, vSpeed, magnetAttraction;
  float magnetStopDistanceSq = 0.0f;
  bool hit = false;           ///< the last sweep hit something
  bool collided = false;      ///< collided at least once
  Vector3 hitNormal;          ///< normal of the last hit
  bool touchedFloor = false;  ///< some hit had a normal with y above 0.5
  int visibility = 1;         ///< integer factor on alpha
  bool orderMarked = false;
  LifeCurve meshVerticesScale;
  int bone = -1;                  ///< skeleton bone spawned at, or -1
  bool collisionSpawned = false;  ///< the generator started this particle's collision group
  bool deathSpawned = false;      ///< the generator started this particle's death group
};
