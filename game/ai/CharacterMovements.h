#pragma once
// Moves and turns the player's character body. The active character turns the
// controls into requests here every frame (a facing relative to the camera, a
// forward step, a half turn, a push, a run along the camera spline); this
// state machine eases the velocity and spreads the turns over frames.
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class CameraComp;
class CharacterControllerComp;
class Event;
class SplineComp;
class TransformComp;

class CharacterMovements : public aicontroller {
 public:
  /// Zero velocity, no spline.
  CharacterMovements();
  /// Leaves the AI manager and the respawn event.
  ~CharacterMovements() override;

  /// States, look-ups of "player", "mainCamera" and "cameraspline", respawn, "playerSpeed", AI manager.
  void init() override;
  /// Runs the state, then eases the velocity toward this frame's request and moves the body.
  void update() override;
  /// Adds the six states and enters "idle".
  void registerStates() override;
  /// A state the level asks for; the spline states are refused without a camera spline.
  void requestState(const std::string& name) override;

  /// Faces the camera's view turned by angle (radians) and steps forward unless it is a half turn.
  void moveRelativeToCamera(float angle);
  /// Runs toward the next (code 0) or previous (code 2) spline point.
  void raceMove(int direction);
  /// Facing in radians for a primary and secondary direction code; sets moveDirection.
  float directionToAngle(int direction, int secondDirection);
  /// Starts the quick half turn toward the camera view turned by angle.
  void startRotate180(float angle);
  /// Starts the half turn on the race spline in the direction code.
  void startRotate180OnRace(int direction);
  /// Sets the velocity along the player's front and moves by it at once.
  void push(float strength);
  /// Turns the body at once to the camera's view turned by angle (radians).
  void turnToCameraDirection(float angle);
  /// The camera's view lies within 90 degrees of the player's front.
  bool isFacingCameraDirection() const;
  /// Back to the values of a (re)start.
  void resetFields();

  /// Looks up the player, the camera and the spline (init does it; tests call it after building).
  void findEntities();

  TransformComp* cameraTransform = nullptr;  ///< Transform of "mainCamera".
  CameraComp* camera = nullptr;              ///< Camera of "mainCamera".
  CharacterControllerComp* body = nullptr;   ///< Body of the entity tagged "player".
  TransformComp* playerTransform = nullptr;  ///< Transform of the entity tagged "player".
  SplineComp* cameraSpline = nullptr;        ///< Spline of "cameraspline", or null.
  int splineIndex = 1;                       ///< Spline point being run to.
  Vector3 velocity;                          ///< Smoothed displacement per 1/60 s of game time.
  float moveAngle = 0.0f;                    ///< Requested facing relative to the camera view, radians.
  int moveDirection = -1;                    ///< Direction code of this frame, -1 none, 4 push.
  int lastDirection = -1;                    ///< Direction code of the last frame that had one.
  float playerSpeed = 4.485f;                ///< Run speed, units per second ("playerSpeed").
  float pendingRotation = 0.0f;              ///< Turn still to be made, radians.
  float rotationSpeed = 10.0f;               ///< Factor of the smooth turn in "idle".
  float movingTime = 0.0f;                   ///< Seconds a direction has been held without a break.

 private:
  void idle();
  void rotate180();
  void race();
  void rotate180OnRace();
  void walk();
  void doNothing();
  void onRespawn(Event& event);
  Vector3 cameraView() const;
  float angleToCameraView(float angle) const;
  bool splinePoint(int index, Vector3& out) const;
  Vector3 raceAim(int direction) const;
  void turn(float angle);
  void moveBy(const Vector3& offset);
  bool registered_ = false;
};
