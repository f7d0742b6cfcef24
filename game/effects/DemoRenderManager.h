#pragma once
// The render-effect facade as far as po's and the guardians' looks need it:
// the controllers ask it to start and end po's invisibility, to count down or
// reset her neck balls, to fade a guardian between stone and life or let it
// crumble at its death, and to re-sort the render lists once hidden platforms
// show. It finds the look components by tag or name at each call, so it holds
// nothing that a level unload could leave dangling.
#include <string>

#include "game/core/Singleton.h"

class EnemyRenderController;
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
  /// The named guardian's living look comes over the seconds given; nothing without it.
  void fadeInEnemy(const std::string& entityName, float time);
  /// The named guardian turns back to stone over the seconds given; nothing without it.
  void fadeOutEnemy(const std::string& entityName, float time);
  /// The named guardian starts (true) or leaves (false) crumbling out of sight; nothing without it.
  void setEnemyMode(const std::string& entityName, bool on);
  /// The next update re-sorts the render lists.
  void requestRenderListSort() { sortRequested_ = true; }
  /// Whether a re-sort waits for the next update.
  bool isRenderListSortRequested() const { return sortRequested_; }
  /// Once per frame: runs a requested re-sort.
  void update();

 private:
  // The first InvisibilityController of the entity tagged "po", or null.
  static InvisibilityController* poLook();
  // The first EnemyRenderController of the entity of that name, or null.
  static EnemyRenderController* enemyLook(const std::string& entityName);

  bool sortRequested_ = false;
};
