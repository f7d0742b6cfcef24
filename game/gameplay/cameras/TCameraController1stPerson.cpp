/*
 * Drives a camera from the mouse: update passes this frame's cursor deltas and middle button to
 * step, which rebuilds yaw and pitch from the camera's own front, then turns or slides and re-aims
 * it. init joins the gameplay manager, and the destructor leaves it only if init ran.
 */
#include "game/gameplay/cameras/TCameraController1stPerson.h"

#include <algorithm>

#include "game/core/Angles.h"
#include "game/core/CameraComp.h"
#include "game/core/InputManager.h"
#include "game/core/GameplayManager.h"

namespace {
// Just short of straight up or down, where the look-at would lose its up vector.
constexpr float kPitchLimit = 1.5707788f;
}  // namespace

TCameraController1stPerson::TCameraController1stPerson(CameraComp* driven) : camera(driven) {}

TCameraController1stPerson::~TCameraController1stPerson() {
  if (registered_) GameplayManager::get().removeComponent(this);
}

void TCameraController1stPerson::init() {
  GameplayManager::get().addComponent(this);
  registered_ = true;
}

void TCameraController1stPerson::update() {
  const InputManager& input = InputManager::get();
  step(input.getCursorDeltaX(), input.getCursorDeltaY(), input.isDown(IB_MOUSE_MIDDLE));
}

void TCameraController1stPerson::step(int dx, int dy, bool sliding) {
  if (camera == nullptr) return;
  position = camera->getPosition();
  // The yaw and pitch fields are overwritten here, so setting them directly has no effect while a
  // camera is driven.
  anglesFromDirection(camera->front, yaw, pitch);
  const float x = static_cast<float>(dx);
  const float y = static_cast<float>(dy);
  if (sliding) {
    // With the default moveSpeed of 0.02, a dy of 10 moves the camera 0.2 units against its front.
    position += (-camera->front * y - camera->left * x) * moveSpeed;
  } else {
    yaw -= x * yawSpeed;
    pitch -= y * pitchSpeed;
  }
  // The clamp also applies while sliding.
  pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
  camera->lookAt(position, position + directionFromAngles(yaw, pitch), Vector3(0.0f, 1.0f, 0.0f));
}
