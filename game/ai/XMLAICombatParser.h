#pragma once
#include "game/core/CXMLParser.h"

class AIManager;

/// Reads data/IA/AICombat.xml: every "parameters" element sets the manager's combat values.
class XMLAICombatParser : public CXMLParser {
 public:
  /// A reader that writes into the manager.
  explicit XMLAICombatParser(AIManager& manager) : manager_(manager) {}
  /// focus_degrees (to radians), collider_radius and collider_speed of "parameters"; 0 when missing.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;

 private:
  AIManager& manager_;
};
