#pragma once
// Carries a fallen ragdoll's skeleton back into an animation pose: the pose is
// captured from the recovery animation when the ragdoll starts, and blended in
// over a short time once the ragdoll hands the skeleton back.
#include <map>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

class ModelWrapper;

/// A captured skeleton pose: absolute bone poses by bone id, placed by a root transform when blended.
struct RecoverPose {
  CalVector rootTranslation{0, 0, 0};      ///< Where the pose is placed.
  CalQuaternion rootRotation{0, 0, 0, 1};  ///< Cal3D convention.
  bool useAbsolute = true;                 ///< Captures and blends use the bones' absolute poses.
  std::map<int, CalVector> translations;   ///< By bone id.
  std::map<int, CalQuaternion> rotations;  ///< By bone id, Cal3D convention.
};

/// Blends a skeleton from its ragdoll pose into a captured animation pose.
class RecoverPoseBlender {
 public:
  /// Captures model's animation pose at the origin, unturned. Bones captured before keep their first pose.
  void capture(ModelWrapper* model);
  /// Places the captured pose for the blend (physics rotation).
  void setRoot(const btVector3& position, const btQuaternion& rotation);
  /// Freezes the current pose in model space and starts blending.
  void begin();
  /// One tick of the blend; false (and every mark cleared) once the duration has passed.
  bool step();

  /// True between begin and the tick that ends the blend.
  bool isBlending() const { return blending; }
  /// Sets the blending flag (the controller stores each step's answer).
  void setBlending(bool on) { blending = on; }
  /// The captured pose.
  const RecoverPose& getPose() const { return pose; }
  /// Seconds into the blend.
  float getElapsed() const { return elapsed; }
  /// Length of the blend, seconds.
  float getDuration() const { return duration; }

 private:
  ModelWrapper* model = nullptr;
  CalVector rootTranslation{0, 0, 0};
  CalQuaternion rootRotation{0, 0, 0, 1};
  float elapsed = 0.0f;
  float duration = 0.15f;
  bool blending = false;
  RecoverPose pose;
};
