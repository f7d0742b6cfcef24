/*
 * Each "obj" element, at any depth, becomes a named location handed to the logic controller,
 * placed where its "position" attribute says.
 */
#include "game/logic/XMLLocationsParser.h"

#include "game/core/Vector3.h"
#include "game/logic/LogicController.h"

void XMLLocationsParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "obj") return;
  Vector3 position;  // components the text does not give stay 0
  atts.readVector3("position", 0.0f, 0.0f, 0.0f, position);
  // An element without a "name" attribute is still added, under an empty name.
  LogicController::get().addLocation(atts.getString("name", ""), position);
}
