#include "game/ai/XMLSplineParser.h"

#include "game/animation/SplineComp.h"
#include "game/core/AttributeMap.h"

void XMLSplineParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "vertex" || spline_ == nullptr) return;
  // One by one, so that damaged coordinates are told in the order they stand.
  const float x = atts.getFloat("x", 0.0f);
  const float y = atts.getFloat("y", 0.0f);
  const float z = atts.getFloat("z", 0.0f);
  spline_->addPoint(Vector3(x, y, z));
}
