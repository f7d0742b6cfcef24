/*
 * Records each wisp when its element closes: the start tag updates the held matrix and order, and
 * the end tag copies both into a new Wisp, appended in file order.
 */
#include "game/gameplay/XMLWispsPosParser.h"

#include "game/core/AttributeMap.h"

XMLWispsPosParser::XMLWispsPosParser() { D3DXMatrixIdentity(&current_); }

void XMLWispsPosParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "wisp") return;
  atts.getMatrix("transform", current_);
  order_ = atts.getInt("order", 0);
}

void XMLWispsPosParser::onEndElement(const std::string& elem) {
  if (elem != "wisp") return;
  Wisp wisp;
  wisp.order = order_;
  wisp.transform = current_;
  wisps_.push_back(wisp);
}
