#pragma once
// The shadow pass's splits from the light manager: those of the first
// shadow-casting light.
#include "game/render/IShadowSplitSource.h"

class LightShadowSource : public IShadowSplitSource {
 public:
  /// Split count of the first shadow-casting light; 0 when there is none.
  int getShadowSplitCount() const override;
  /// The camera of split s of that light, or null.
  CameraComp* getShadowSplitCamera(int s) const override;
};
