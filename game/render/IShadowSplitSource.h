#pragma once
// Where the shadow pass finds the cameras of the main shadow-casting light's
// splits; the light manager implements it.
class CameraComp;

class IShadowSplitSource {
 public:
  virtual ~IShadowSplitSource() = default;
  /// Number of splits of the first shadow-casting light; 0 when there is none.
  virtual int getShadowSplitCount() const = 0;
  /// The camera of split s (below the count).
  virtual CameraComp* getShadowSplitCamera(int s) const = 0;
};
