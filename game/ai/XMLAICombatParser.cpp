/*
 * Copies each "parameters" element's combat values into the AI manager, converting the focus angle
 * to radians.
 */
#include "game/ai/XMLAICombatParser.h"

#include "game/ai/AIManager.h"

namespace {
// pi / 180 as a float, applied in double precision.
constexpr double kDegreesToRadians = 0.01745329238474369;
}

void XMLAICombatParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "parameters") return;
  // focus_degrees 90 gives 90 × 0.0174533 ≈ 1.5708 radians.
  manager_.focusAngle = static_cast<float>(atts.getFloat("focus_degrees", 0.0f) * kDegreesToRadians);
  manager_.colliderRadius = atts.getFloat("collider_radius", 0.0f);
  manager_.colliderSpeed = atts.getFloat("collider_speed", 0.0f);
}
