/*
 * Turns a hit into a force vector for a ragdoll and loads or saves the tunables that shape it.
 * Both forces use the horizontal unit direction from the source to the target. A smash fades with
 * distance through a power curve, while a dash has a fixed size. The parser callback reads one
 * "properties" element, and save writes the same attributes back.
 */
#include "game/physics/RagdollForceParams.h"

#include <cmath>

#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"

namespace {

// Unit direction from `from` to `to` in the horizontal plane; zero when the two
// stand on the same vertical line, which has no direction to push along.
void horizontalDirection(const Vector3& to, const Vector3& from, float& x, float& z, float& length) {
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  // The length is returned as well, because the smash falloff uses it.
  length = std::sqrt(dx * dx + dz * dz);
  if (length > 0.0f) {
    x = dx / length;
    z = dz / length;
  } else {
    x = z = 0.0f;
  }
}

}  // namespace

Vector3 RagdollForceParams::computeSmashForce(const Vector3& target, const Vector3& source) const {
  float nx, nz, length;
  horizontalDirection(target, source, nx, nz, length);
  // With the defaults (max 10, power 1), a target 5 away gives f = 0.5, lift 0.5 and the force
  // (nx*35, 50, nz*35); a target 12 away gives f = 0, a horizontal force of 0, and lift 50 from
  // smashMinLift.
  float f = 1.0f - std::pow(length / smashMaxDistance, smashPower);
  // The negated test also catches NaN and turns it into 0.
  if (!(f >= 0.0f)) f = 0.0f;
  float lift = f;
  // A target straight above or below the source has a zero direction, so it gets only a vertical
  // push, 100 with the defaults.
  if (lift < smashMinLift) lift = smashMinLift;
  return Vector3(nx * f * smashForceXZFactor, lift * smashForceYFactor, nz * f * smashForceXZFactor);
}

Vector3 RagdollForceParams::computeDashForce(const Vector3& target) const {
  Vector3 player;
  // When there is no player transform, player keeps its default-constructed value.
  if (const TransformComp* transform = EntityManager::get().getPlayerTransform()) player = transform->getPosition();
  return computeDashForceFrom(target, player);
}

Vector3 RagdollForceParams::computeDashForceFrom(const Vector3& target, const Vector3& player) const {
  float nx, nz, length;
  horizontalDirection(target, player, nx, nz, length);
  return Vector3(nx * dashForceXZFactor, dashForceYFactor, nz * dashForceXZFactor);
}

void RagdollForceParams::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // Every other element, the root included, is ignored.
  if (elem != "properties") return;
  smashMaxDistance = atts.getFloat("smashMaxDistance", smashMaxDistance);
  smashForceXZFactor = atts.getFloat("smashForceXZFactor", smashForceXZFactor);
  smashForceYFactor = atts.getFloat("smashForceYFactor", smashForceYFactor);
  smashPower = atts.getFloat("smashPower", smashPower);
  dashForceXZFactor = atts.getFloat("dashForceXZFactor", dashForceXZFactor);
  dashForceYFactor = atts.getFloat("dashForceYFactor", dashForceYFactor);
}

void RagdollForceParams::onEndElement(const std::string&) {}

void RagdollForceParams::save(const std::string& path) {
  // An empty path falls back to the name of the file last loaded, and then to the fixed path.
  std::string target = path.empty() ? fileName : path;
  if (target.empty()) target = "data/render/ragdoll_force_params.xml";
  openFile(target);
  openElement("ragdoll_force_params", false);
  openElement("properties", true);
  writeFloat("smashMaxDistance", smashMaxDistance);
  writeFloat("smashForceXZFactor", smashForceXZFactor);
  writeFloat("smashForceYFactor", smashForceYFactor);
  writeFloat("smashPower", smashPower);
  writeFloat("dashForceXZFactor", dashForceXZFactor);
  writeFloat("dashForceYFactor", dashForceYFactor);
  closeElement();
  closeElement();
  closeFile();
}
