#pragma once
// Lets a GUI effect set shader values of its own just before its quad is drawn
// (a fade amount, a tint). The component does not own the callback.
class Effect;

class GUIParamCallback {
 public:
  virtual ~GUIParamCallback() = default;
  /// Sets extra parameters on effect; the draw commits them.
  virtual void applyShaderParams(Effect& effect) = 0;
};
