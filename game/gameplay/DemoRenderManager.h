#pragma once
// The render-effect facade as far as po's looks need it: the controllers ask
// it to start and end po's invisibility, to count down or reset her neck
// balls, and to re-sort the render lists once hidden platforms show. It finds
// po's InvisibilityController by her tag at each call, so it holds nothing
// that a level unload could leave dangling.
#include "game/core/Singleton.h"

class InvisibilityController;

class DemoRenderManager : public Singleton<DemoRenderManager> {
 public:
  /// Po's skin fades out of sight over the seconds given (her InvisibilityController).
  void startPoInvisibility(float fadeDuration);
  /// Po's skin comes back over the seconds given.
  void endPoInvisibility(float fadeDuration);
  /// Po's neck balls light one by one over the seconds given, the last ball first.
  void setPoNeckBallsActive(float time);
  /// Po's neck balls go dark.
  void resetPoNeckBalls();
  /// The next update re-sorts the render lists.
  void requestRenderListSort() { sortRequested_ = true; }
  /// Whether a re-sort waits for the next update.
  bool isRenderListSortRequested() const { return sortRequested_; }
  /// Once per frame: runs a requested re-sort.
  void update();

 private:
  // The first InvisibilityController of the entity tagged "po", or null.
  static InvisibilityController* poLook();

  bool sortRequested_ = false;
};
