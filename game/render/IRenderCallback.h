#pragma once
// Derives per-object shader values whenever the world matrix changes
// (the render manager), or applies its own shader values (effects of the game).
#include "platform/d3dx/d3dx_math.h"

class IRenderCallback {
 public:
  /// Destroys the callback object.
  virtual ~IRenderCallback() = default;
  /// Called by setWorld with the new world matrix (default: nothing).
  virtual void onSetWorld(const D3DXMATRIX& world) { (void)world; }
  /// Sets the object's own shader parameters (default: nothing).
  virtual void applyShaderParams() {}
};
