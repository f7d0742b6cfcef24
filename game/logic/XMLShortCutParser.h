#pragma once
#include "game/core/CXMLParser.h"

/// Reads the key short-cuts: every "pair" element gives the bool parameter
/// named by "toogle" and the key named by the first character of "key".
class XMLShortCutParser : public CXMLParser {
 public:
  /// Appends the short-cut of a "pair" element; other elements are ignored.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
};
