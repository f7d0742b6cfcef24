#pragma once
// The biped bone names that the ragdoll code addresses. They are both skeleton
// bone names and the ragdoll bone names a description file must use for the
// bodies the ragdoll controller and the AI read.
#include <string>

namespace bipedBoneNames {

extern const std::string pelvis;          ///< "Bip001": rest test, character placement, first push.
extern const std::string spine;           ///< "Bip001 Spine": default recovery bone, ground probes.
extern const std::string head;            ///< "Bip001 Head": first push, the AI's head pose.
extern const std::string rightThigh;      ///< "Bip001 R Thigh".
extern const std::string leftThigh;       ///< "Bip001 L Thigh".
extern const std::string rightCalf;       ///< "Bip001 R Calf".
extern const std::string leftCalf;        ///< "Bip001 L Calf".
extern const std::string rightUpperArm;   ///< "Bip001 R UpperArm": first push.
extern const std::string leftUpperArm;    ///< "Bip001 L UpperArm": first push.
extern const std::string rightForearm;    ///< "Bip001 R Forearm".
extern const std::string leftForearm;     ///< "Bip001 L Forearm".

}  // namespace bipedBoneNames
