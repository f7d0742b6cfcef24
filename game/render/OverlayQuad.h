#pragma once
// One textured, alpha-blended quad over the finished frame, in window pixels
// relative to the window's centre (x right, y up), z between 0 and 1.
#include "game/render/RenderUtils.h"

class BaseTexture;

struct OverlayQuad {
  BaseTexture* texture = nullptr;  ///< drawn texture (not owned)
  bool visible = true;             ///< hidden quads are skipped
  ScreenVertex vertices[4] = {};   ///< triangle-strip order

  /// A quad covering the pixel rectangle (left, top)-(right, bottom) of the centred window space.
  static OverlayQuad rect(BaseTexture* texture, float left, float top, float right, float bottom, float z = 0.0f);
};
