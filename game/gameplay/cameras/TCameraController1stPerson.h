#pragma once
// A free-fly camera for looking around a level while debugging: moving the
// mouse turns it, moving the mouse with the middle button held slides it.
// Each step starts from the camera's own pose, so it keeps its place between
// frames and whatever else moved it last.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class CameraComp;

class TCameraController1stPerson : public Component {
 public:
  /// Drives camera (not owned).
  explicit TCameraController1stPerson(CameraComp* driven = nullptr);
  /// Leaves the gameplay manager.
  ~TCameraController1stPerson() override;

  /// Joins the gameplay manager.
  void init() override;
  /// One step with this frame's mouse movement and middle button.
  void update() override;

  /// Turns by the mouse movement (dx, dy pixels), or slides by it while sliding is set.
  void step(int dx, int dy, bool sliding);

  CameraComp* camera = nullptr;
  Vector3 position{1.0f, 1.0f, 1.0f};  ///< Camera position used by the last step.
  float yaw = -2.0943952f;            ///< Horizontal angle, radians.
  float pitch = -0.5235988f;          ///< Vertical angle, radians.
  float yawSpeed = 10.0f * 0.1f * 0.001f;    ///< Radians per pixel across.
  float pitchSpeed = 10.0f * 0.1f * 0.001f;  ///< Radians per pixel up or down.
  float moveSpeed = 0.2f * 0.1f;             ///< Units per pixel while sliding.

 private:
  bool registered_ = false;
};
