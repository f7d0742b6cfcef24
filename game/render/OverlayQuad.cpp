/*
 * Builds a quad over a pixel rectangle, with corners in triangle-strip order and texture
 * coordinates from 0,0 at top-left to 1,1 at bottom-right.
 */
#include "game/render/OverlayQuad.h"

OverlayQuad OverlayQuad::rect(BaseTexture* texture, float left, float top, float right, float bottom, float z) {
  OverlayQuad q;
  q.texture = texture;
  q.vertices[0] = {left, top, z, 0, 0};
  q.vertices[1] = {right, top, z, 1, 0};
  q.vertices[2] = {left, bottom, z, 0, 1};
  q.vertices[3] = {right, bottom, z, 1, 1};
  return q;
}
