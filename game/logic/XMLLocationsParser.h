#pragma once
#include "game/core/CXMLParser.h"

/// Reads a level's named locations: every "obj" element, at any depth, gives
/// its "name" and "position" ("x y z") to the logic controller.
class XMLLocationsParser : public CXMLParser {
 public:
  /// Adds the location of an "obj" element; other elements are ignored.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
};
