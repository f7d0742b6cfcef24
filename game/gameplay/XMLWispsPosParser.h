#pragma once
// Reads a level's wisps file: `wisp` elements, each a placement (`transform`,
// twelve floats: the three axes and the position) and a place in the trail
// (`order`). A `wisp` without a placement repeats the one before it; the
// first one without stands at the origin, unturned.
#include <vector>

#include "game/core/CXMLParser.h"
#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

/// One point of a wisps trail.
struct Wisp {
  int order = 0;          ///< Place in the trail, ascending.
  D3DXMATRIX transform;   ///< The point's placement.
  Vector3 position;       ///< Row 3 of transform, filled when the trail is built.
};

class XMLWispsPosParser : public CXMLParser {
 public:
  XMLWispsPosParser();
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;

  /// The wisps read so far, in file order.
  const std::vector<Wisp>& getWisps() const { return wisps_; }

 private:
  D3DXMATRIX current_;
  int order_ = 0;
  std::vector<Wisp> wisps_;
};
