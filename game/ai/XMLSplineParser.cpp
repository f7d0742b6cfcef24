#include "game/ai/XMLSplineParser.h"

#include "game/animation/SplineComp.h"
#include "game/core/AttributeMap.h"

void XMLSplineParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "vertex" || spline_ == nullptr) return;
  spline_->addPoint(Vector3(atts.getFloat("x", 0.0f), atts.getFloat("y", 0.0f), atts.getFloat("z", 0.0f)));
}
