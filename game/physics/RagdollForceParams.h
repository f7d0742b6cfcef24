#pragma once
// The one set of tunables that turns a smash or a dash hit into the push given
// to a struck character's ragdoll, and the two computations. Read from
// data/gameplay/ragdoll_force_params.xml by every ragdoll controller's init.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/core/Singleton.h"
#include "game/core/Vector3.h"

/// Hit forces for ragdolls; reached through RagdollForceParams::get.
class RagdollForceParams : public SerializerWrapper, public Singleton<RagdollForceParams> {
 public:
  RagdollForceParams() = default;
  ~RagdollForceParams() override = default;

  /// Push away from source, fading with the horizontal distance, with at least smashMinLift of lift.
  Vector3 computeSmashForce(const Vector3& target, const Vector3& source) const;
  /// Fixed-size push away from the player entity, with a fixed lift.
  Vector3 computeDashForce(const Vector3& target) const;
  /// computeDashForce with the player's position given.
  Vector3 computeDashForceFrom(const Vector3& target, const Vector3& player) const;

  /// Reads the attributes of a "properties" element; absent ones keep their value.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing.
  void onEndElement(const std::string& elem) override;
  /// Writes "ragdoll_force_params" > "properties" to path, the file last loaded, or data/render/ragdoll_force_params.xml.
  void save(const std::string& path) override;

  float smashMaxDistance = 10.0f;    ///< Horizontal distance at which a smash's strength reaches 0.
  float smashForceXZFactor = 70.0f;  ///< Horizontal scale of a smash force.
  float smashForceYFactor = 100.0f;  ///< Vertical scale of a smash force.
  float smashPower = 1.0f;           ///< Exponent of the distance falloff.
  float smashMinLift = 0.5f;         ///< Least vertical strength of a smash before scaling (not in the file).
  float dashForceXZFactor = 70.0f;   ///< Horizontal scale of a dash force.
  float dashForceYFactor = 100.0f;   ///< Vertical force of a dash.
};
