#pragma once
// Drives a camera other than the player's for scripted shots: it stands on its
// own (usually animated) transform, flies along a spline, makes a short curved
// "accent" move from the player's camera to a point beside a target, follows
// an object from behind, or shakes. A flight ends on its last point, where the
// camera stays, and reports "cinematic_ended" (its type the camera's name) so
// the level script can hand the view back; a player action ends a flight early.
#include <string>
#include <vector>

#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class CameraComp;
class Entity;
class TransformComp;

class CinematicCameraControllerComp : public aicontroller {
 public:
  /// The event the end of a flight or an accent sends once, with the camera entity's name as its type.
  static inline const std::string kEndedEvent{"cinematic_ended"};

  /// No subject and no duration: the camera stays "idle" on its own transform.
  CinematicCameraControllerComp();
  /// A controller for an accent towards subject, or a flight along subject's spline, lasting seconds.
  CinematicCameraControllerComp(float seconds, Entity* subject);
  ~CinematicCameraControllerComp() override;

  /// Nothing: the component's active state does not change through it.
  void activate() override;
  /// Transform and camera of the entity, the states, then the AI manager.
  void init() override;
  /// Nothing: a scene reset leaves the shot as it is.
  void onSceneReset() override;
  /// Runs the current state.
  void update() override;
  /// Orbits the named entity from behind; an unknown name, or an entity without a camera, is reported and changes nothing.
  void follow(const std::string& entityName) override;
  /// Changes to the named state.
  void requestState(const std::string& name) override;
  /// The states, in their fixed order; enters "idle".
  void registerStates() override;

  /// Whether the last flight or accent has reached its end (or the flight could not start).
  bool flightEnded() const { return flightEnded_; }

  TransformComp* ownTransform = nullptr;  ///< The camera entity's transform.
  CameraComp* camera = nullptr;           ///< The camera entity's camera.
  Entity* subject = nullptr;              ///< The spline entity or the accent's object.
  TransformComp* followed = nullptr;      ///< Transform of the entity named in follow.
  std::vector<Vector3> points;            ///< Control points of the current path.
  int index = 0;                          ///< Current control point of an accent.
  int secondIndex = 0;                    ///< Second control point of an accent.
  Vector3 pathLookTarget;                 ///< Look-at point of accents and flights.
  float progress = 0.0f;                  ///< Position along the current path.
  float duration = 0.0f;                  ///< Seconds of the path.
  float followDistance = 0.0f;            ///< Distance followObject keeps (3.7 once follow has run).
  Vector3 focus;                          ///< Smoothed point that followObject orbits.
  Vector3 eye;                            ///< Camera position of idle, earthquake and followObject.
  Vector3 lookTarget;                     ///< Look-at point of idle, earthquake and followObject.
  Vector3 offset;                         ///< Eye minus focus in followObject.
  float approach = 0.0f;                  ///< Rate (per second) at which the distance is regained.
  float jitter = 0.0f;                    ///< Current roll of earthquake, radians.
  bool widenView = true;                  ///< Accents widen the field of view.

 private:
  void idle();
  void followObject();
  void accentToPlayer();
  void accentToObject();
  void inAccent();
  void followSpline();
  void following();
  void earthquake();
  void flightOver();

  void startAccent(const Vector3& at, const Vector3& front, const Vector3& firstOffset, float reach);
  void lookFromOwnTransform();
  void endFlight();
  void reportEnd();
  bool playerActed() const;

  bool flightEnded_ = false;
  bool registered_ = false;
};
