#pragma once
// The player's camera during play: it orbits behind and above the followed
// character, turns with the look input, keeps its distance within a band
// that depends on the pitch, turns toward the wisps when the player idles,
// and lines up for races, smashes and splines.
#include <string>

#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class CameraComp;
class CollisionCameraComponent;
class Event;
class SplineComp;
class TransformComp;

class ThirdPCameraController : public aicontroller {
 public:
  /// Spline elevation 35 degrees; everything else zero or null.
  ThirdPCameraController();
  /// Leaves the gameplay manager and the events.
  ~ThirdPCameraController() override;

  /// Camera, gameplay manager, collision, wisps, events, inverted look, reset, states.
  void init() override;
  /// Finds the wisps again: a level may build them after its camera.
  void onSceneLoaded() override;
  /// reset.
  void onSceneReset() override;
  /// Runs the current state.
  void update() override;
  /// Follows the entity of the name: the camera is placed behind it.
  void follow(const std::string& entityName) override;
  /// Changes to the named state.
  void requestState(const std::string& name) override;
  /// Adds the ten states and enters "freeControl".
  void registerStates() override;

  /// The spline of the named entity (a spline needs two points), or none.
  void setSpline(const std::string& entityName);
  /// Turns behind the target when it faces more than 8 degrees away.
  void alignToPlayer();
  /// A script's pitch (radians): kept as the pitch angle, and the eye turned to it within the limits.
  void setPitch(float radians);
  /// Distances, pitch and limits back to their start values.
  void reset();
  /// The elevation of the eye above the target position, radians.
  float elevation() const;
  /// One frame of look input (pitch input p over frame time t): the pitch step, clamped to the limits.
  void pitchWithInput(float input, float t);

  TransformComp* target = nullptr;          ///< Transform of the followed entity.
  TransformComp* ownTransform = nullptr;    ///< The camera entity's transform.
  SplineComp* spline = nullptr;             ///< Spline of followSpline.
  CollisionCameraComponent* collision = nullptr;  ///< The entity's collision component.
  TransformComp* wisps = nullptr;           ///< Transform of the "wispsController" entity.
  float yawStep = 0.0f;
  float previousYawStep = 0.0f;
  float previousPitchStep = -30.0f;
  float splineElevation = 0.6108652f;
  CameraComp* camera = nullptr;
  Vector3 lastTargetPosition;
  Vector3 focus;
  Vector3 eye;
  Vector3 lookTarget;
  Vector3 offset;
  Vector3 desiredOffset;
  float pitchStep = -30.0f;
  float lookSensitivity = 0.07f;
  float idleTime = 0.0f;
  float heightOffset = 1.5f;
  float maxElevation = 1.2217305f;
  float minElevation = -0.6108652f;
  float bandElevation = -0.17453292f;
  float minDistance = 3.7f;
  float maxDistance = 4.3f;
  float distancePerRadian = (4.3f - 3.7f) / 1.3962633907794952f;
  bool invertedLook = false;
  float pitchAngle = 0.0f;                  ///< The pitch a script asked for, radians.

 private:
  void freeControl();
  void helpMode();
  void bringCloser();
  void smashing();
  void beginRace();
  void race();
  void dead();
  void alignToPlayerFront();
  void waiting();
  void followSpline();

  void followStep(float blend, float heightIncrement);
  bool activity() const;
  void pitchToward(float goal, float blend);
  void pitchRotate(float angle);
  void yawRotate(float angle);
  void lookAtTarget();
  // Puts the eye at an elevation about the target, at its distance and side; false when it cannot.
  bool swingEyeTo(float elevation);
  // Brings the eye back within the elevation limits, about the target and about the focus.
  void holdElevation();
  Vector3 raceSidePoint() const;
  void onPlayerDead(Event& event);
  void onRespawn(Event& event);
  Vector3 targetPosition() const;
  bool registered_ = false;
  Vector3 targetBefore_;  ///< Where the target stood at the end of the last update: the start of its way this frame.
};
