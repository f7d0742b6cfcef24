/*
 * Reads and writes the fade's "color" attribute as three floats, falling back to black when the
 * file has none.
 */
#include "game/postprocess/BlackFadein.h"

void BlackFadein::readExtra(const AttributeMap& atts) {
  struct V {
    float x, y, z;
  } v = atts.getVector3("color", V{0.0f, 0.0f, 0.0f});
  color[0] = v.x, color[1] = v.y, color[2] = v.z;
}

void BlackFadein::writeExtra() {
  struct V {
    float x, y, z;
  };
  writeVector3("color", V{color[0], color[1], color[2]});
}
