#pragma once
// The free-fly debug camera of a level. It is made once the level has loaded,
// belongs to this object rather than to the entity manager (scripts and
// look-ups by name never find it) and is freed when the level unloads. The
// switch "freeCamera" (a short-cut key) shows it; switching it off gives the
// view back to the camera that had it. It moves only while it is shown.
#include <memory>

#include "game/core/Singleton.h"

class CameraComp;
class Entity;
class TCameraController1stPerson;
class TransformComp;

class FreeCamera : public PersistentSingleton<FreeCamera> {
 public:
  FreeCamera();
  ~FreeCamera();

  /// Makes the camera unless the level has one: the main camera's lens (field of view,
  /// aspect, near) with a far plane of 600, looking at the player from beside and above.
  void create(const CameraComp* mainCamera, const TransformComp* player);
  /// Frees the camera with its entity (level unload); the switch goes off.
  void clear();
  /// The camera the view should change to this frame, given the active one; null keeps the view.
  CameraComp* viewChange(CameraComp* active);

  /// The level's free camera, or null.
  CameraComp* getCamera() const { return camera_; }
  /// Its controller, or null.
  TCameraController1stPerson* getController() const { return controller_; }
  /// Its entity, or null.
  Entity* getEntity() const { return entity_.get(); }

  bool shown = false;  ///< The "freeCamera" switch: the free camera is wanted as the view.

 private:
  std::unique_ptr<Entity> entity_;
  CameraComp* camera_ = nullptr;
  TCameraController1stPerson* controller_ = nullptr;
  CameraComp* viewBefore_ = nullptr;
  bool showing_ = false;
};
