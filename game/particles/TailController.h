#pragma once
// Moves a trail with a bone of an animated character: each frame it reads the
// bone's position and rotation, smooths them and makes them the pose of the
// trail's entity; once the trail has died it removes the entity. The animation
// poses the skeleton in world space (its root transform is the character's
// pose), so the trail entity has no parent and takes the bone's pose as it is.
#include <string>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

class AnimationComp;
class ModelWrapper;
class Tail;

class TailController : public Component {
 public:
  TailController() = default;
  /// Leaves the gameplay list.
  ~TailController() override;

  /// Finds the character's animation and bone and the trail, snaps to the bone, joins the gameplay list.
  void init() override;
  /// Follows the bone; asks for the entity's removal once the trail is dead.
  void update() override;

  /// The trail to drive (else the first one on the entity or up its transform parents).
  void setTail(Tail* tail_) { tail = tail_; }
  /// Name (or, failing that, tag) of the character entity.
  void setEntityName(const std::string& name) { entityName = name; }
  /// Bone to follow (the entity's own name when empty).
  void setBoneName(const std::string& name) { boneName = name; }

  /// The first Tail of the entity, else of its transform ancestors; null when none.
  static Tail* findTail(const Entity* entity);

  AnimationComp* animation = nullptr;
  int boneId = 0;
  ModelWrapper* model = nullptr;
  float positionKeep = 0.45f;  ///< Share of the previous smoothed position kept each update.
  float rotationKeep = 0.99f;  ///< Slerp weight of the previous smoothed rotation each update.
  Vector3 smoothedPosition;
  Tail* tail = nullptr;
  std::string boneName;
  std::string entityName = "po";
  D3DXQUATERNION smoothedRotation{0.0f, 0.0f, 0.0f, 1.0f};

 private:
  void followBone(bool snap);
};
