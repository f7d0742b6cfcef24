/*
 * Builds a detached camera entity on request, with a first-person controller, and swaps the view
 * to it and back as the public shown flag changes. create must run first. viewChange is called
 * with the active camera and returns the camera to switch to, or null for no change.
 */
#include "game/gameplay/cameras/FreeCamera.h"

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/cameras/TCameraController1stPerson.h"

namespace {
constexpr float kFar = 600.0f;
}  // namespace

FreeCamera::FreeCamera() = default;

FreeCamera::~FreeCamera() = default;

void FreeCamera::create(const CameraComp* mainCamera, const TransformComp* player) {
  if (entity_) return;
  entity_ = std::make_unique<Entity>();
  entity_->setName("free_camera");
  camera_ = new CameraComp;
  entity_->addComponent(camera_);
  // Copies the main camera's lens when its field of view is positive, widening only the far plane;
  // otherwise it uses a fixed default lens.
  if (mainCamera != nullptr && mainCamera->fov > 0.0f)
    camera_->setPerspective(mainCamera->fov, mainCamera->aspect, mainCamera->znear, kFar);
  else
    camera_->setPerspective(1.2217305f, 4.0f / 3.0f, 0.1f, kFar);
  const Vector3 at = player ? player->getPosition() : Vector3(0.0f, 0.0f, 0.0f);
  // Starts two units along -x and one up from the player's position, looking at it.
  camera_->lookAt(at + Vector3(-2.0f, 1.0f, 0.0f), at, Vector3(0.0f, 1.0f, 0.0f));
  controller_ = new TCameraController1stPerson(camera_);
  entity_->addComponent(controller_);
  entity_->init();
  // Created idle: the controller moves the camera only while the free view shows.
  controller_->deactivate();
  showing_ = false;
  viewBefore_ = nullptr;
}

void FreeCamera::clear() {
  entity_.reset();
  camera_ = nullptr;
  controller_ = nullptr;
  viewBefore_ = nullptr;
  showing_ = false;
  shown = false;
}

CameraComp* FreeCamera::viewChange(CameraComp* active) {
  if (camera_ == nullptr) {
    shown = false;
    return nullptr;
  }
  if (showing_ && active != camera_) {
    // A script or the game took the view meanwhile: the switch follows.
    showing_ = false;
    shown = false;
    viewBefore_ = nullptr;
    controller_->deactivate();
    return nullptr;
  }
  // No toggle since the last call, so null keeps the current view.
  if (shown == showing_) return nullptr;
  showing_ = shown;
  if (shown) {
    // Remembered so that hiding returns to it, for example to the player's camera once shown turns
    // false again.
    viewBefore_ = active;
    controller_->activate();
    return camera_;
  }
  controller_->deactivate();
  CameraComp* back = viewBefore_;
  viewBefore_ = nullptr;
  return back;
}
