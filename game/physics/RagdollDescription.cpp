/*
 * Reads a ragdoll description through the XML parser's callbacks. A start element for a bone or
 * joint creates a fresh record from its attributes, and the matching end element copies the record
 * into its table by name. A mappedAnimBone element only fills the bone record that is open at that
 * moment.
 */
#include "game/physics/RagdollDescription.h"

#include "game/core/Log.h"

namespace {

// An axis of non-zero length wins over a stored orientation; without either the
// rotation stays as it was (the identity of a new record).
void readOrientation(const AttributeMap& atts, const char* axisName, const char* angleName,
                     const char* orientationName, D3DXQUATERNION& out) {
  Vector3 axis;
  atts.readVector3(axisName, 0.0f, 0.0f, 0.0f, axis);
  const float angle = atts.getFloat(angleName, 0.0f);
  // For example, axis (0, 1, 0) with angle 1.57 gives a quarter turn about Y; angles are in
  // radians.
  if (D3DXVec3Length(&axis) == 0.0f) {
    atts.getQuaternion(orientationName, out);
    return;
  }
  D3DXQuaternionRotationAxis(&out, &axis, angle);
}

}  // namespace

bool RagdollDescription::load(const std::string& name) {
  // The name "hun" reads "data/ragdolls/hun.xml".
  const std::string path = "data/ragdolls/" + name + ".xml";
  if (xmlParseFile(path)) {
    Log::dbg("Ragdoll loaded %s\n", errorText.c_str());
    return true;
  }
  Log::dbg("XML parser failed %s\n", errorText.c_str());
  return false;
}

void RagdollDescription::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "ragdollBone") {
    currentBone.reset(new RagdollBoneDescription);
    RagdollBoneDescription& bone = *currentBone;
    bone.name = atts.getString("name", "");
    atts.readVector3("pos", 0.0f, 0.0f, 0.0f, bone.pos);
    readOrientation(atts, "axis", "angle", "orientation", bone.orientation);
    // The -999 defaults make a bone whose capsule attributes are missing fail RagdollComp's
    // capsule check.
    bone.capsuleRadius = atts.getFloat("capsule_radius", -999.0f);
    bone.capsuleHeight = atts.getFloat("capsule_height", -999.0f);
  } else if (elem == "mappedAnimBone") {
    // A mappedAnimBone outside a ragdollBone is ignored; a second one inside the same bone
    // replaces the first.
    if (currentBone) currentBone->mappedAnimBone = atts.getString("name", "");
  } else if (elem == "joint") {
    currentJoint.reset(new RagdollJointDescription);
    RagdollJointDescription& joint = *currentJoint;
    joint.name = atts.getString("name", "");
    joint.type = atts.getString("type", "");
    joint.ragdollBoneA = atts.getString("ragdollBoneA", "");
    joint.ragdollBoneB = atts.getString("ragdollBoneB", "");
    atts.readVector3("localA", 0.0f, 0.0f, 0.0f, joint.localA);
    readOrientation(atts, "axisA", "angleA", "orientationA", joint.orientationA);
    atts.readVector3("localB", 0.0f, 0.0f, 0.0f, joint.localB);
    readOrientation(atts, "axisB", "angleB", "orientationB", joint.orientationB);
    atts.readVector3("limit", 0.0f, 0.0f, 0.0f, joint.limit);
    // The softness is the limit's first number: the files rely on it.
    joint.limitSoftness = atts.getFloat("limit", 1.0f);
  }
}

void RagdollDescription::onText(const std::string&) {}

void RagdollDescription::onEndElement(const std::string& elem) {
  if (elem == "ragdollBone") {
    // emplace keeps the first record for a name, so a later bone or joint with the same name is
    // dropped.
    if (currentBone) bones.emplace(currentBone->name, *currentBone);
    currentBone.reset();
  } else if (elem == "joint") {
    if (currentJoint) joints.emplace(currentJoint->name, *currentJoint);
    currentJoint.reset();
  }
}
