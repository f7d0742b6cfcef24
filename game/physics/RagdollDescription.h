#pragma once
// The bones and joints of one character kind's ragdoll, read from
// data/ragdolls/<name>.xml. Nothing writes these files.
#include <map>
#include <memory>
#include <string>

#include "game/core/CXMLParser.h"
#include "game/core/Vector3.h"

/// One ragdoll bone: a capsule body with its bind-pose placement and the skeleton bone it drives.
struct RagdollBoneDescription {
  std::string name;                            ///< Ragdoll bone name (the key of the table).
  std::string mappedAnimBone;                  ///< Skeleton bone the body follows and drives.
  Vector3 pos;                                 ///< Body position in the bind pose.
  D3DXQUATERNION orientation{0, 0, 0, 1};      ///< Body rotation in the bind pose (x y z w).
  float capsuleHeight = 0.0f;                  ///< Cylinder part of the capsule, before scaling.
  float capsuleRadius = 0.0f;                  ///< Capsule radius, before scaling.
};

/// One joint between two ragdoll bones.
struct RagdollJointDescription {
  std::string name;                            ///< Joint name (the key of the table).
  std::string type;                            ///< "hingeC": a hinge; anything else a cone twist.
  std::string ragdollBoneA;                    ///< First ragdoll bone.
  std::string ragdollBoneB;                    ///< Second ragdoll bone.
  Vector3 localA;                              ///< Joint position in body A's space.
  D3DXQUATERNION orientationA{0, 0, 0, 1};     ///< Joint rotation in body A's space.
  Vector3 localB;                              ///< Joint position in body B's space.
  D3DXQUATERNION orientationB{0, 0, 0, 1};     ///< Joint rotation in body B's space.
  Vector3 limit;                               ///< Radians: hinge low, high; cone swing 1, swing 2, twist.
  float limitSoftness = 1.0f;                  ///< Cone-twist softness (the limit's first number when given).
};

/// Reader of a ragdoll description into two tables ordered by name.
class RagdollDescription : public CXMLParser {
 public:
  RagdollDescription() = default;
  ~RagdollDescription() override = default;

  /// Reads "data/ragdolls/" + name + ".xml" into the tables (not cleared first); false when the file failed.
  bool load(const std::string& name);

  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onText(const std::string& text) override;
  void onEndElement(const std::string& elem) override;

  std::map<std::string, RagdollBoneDescription> bones;    ///< By bone name, in byte-wise order.
  std::map<std::string, RagdollJointDescription> joints;  ///< By joint name, in byte-wise order.

 private:
  std::unique_ptr<RagdollBoneDescription> currentBone;
  std::unique_ptr<RagdollJointDescription> currentJoint;
};
