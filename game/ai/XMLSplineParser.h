#pragma once
// Reads a spline file: every "vertex" element, wherever it stands, adds one
// point (x, y, z; each 0 when absent) in document order.
#include "game/core/CXMLParser.h"

class SplineComp;

class XMLSplineParser : public CXMLParser {
 public:
  /// Fills the given spline (not owned).
  explicit XMLSplineParser(SplineComp* spline) : spline_(spline) {}
  /// "vertex" adds a point.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;

 private:
  SplineComp* spline_;
};
