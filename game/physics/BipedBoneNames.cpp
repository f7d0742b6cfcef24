/*
 * Defines the bone-name strings the header declares, each built on the pelvis name. They are
 * namespace-scope std::string objects, so another file's static initializer may read them before
 * they are constructed.
 */
#include "game/physics/BipedBoneNames.h"

namespace bipedBoneNames {

const std::string pelvis = "Bip001";
const std::string spine = "Bip001 Spine";
const std::string head = "Bip001 Head";
const std::string rightThigh = "Bip001 R Thigh";
const std::string leftThigh = "Bip001 L Thigh";
const std::string rightCalf = "Bip001 R Calf";
const std::string leftCalf = "Bip001 L Calf";
const std::string rightUpperArm = "Bip001 R UpperArm";
const std::string leftUpperArm = "Bip001 L UpperArm";
const std::string rightForearm = "Bip001 R Forearm";
const std::string leftForearm = "Bip001 L Forearm";

}  // namespace bipedBoneNames
