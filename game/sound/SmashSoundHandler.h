#pragma once
// Plays "crackle" at the first smash made while the player stands on the
// floating platform nearest to the handler.
#include <string>

#include "game/core/Component.h"

class Event;

class SmashSoundHandler : public Component {
 public:
  /// Picks the nearest platform and listens for "smash".
  void init() override;
  /// Stops listening.
  ~SmashSoundHandler() override;
  /// The smash: plays the crackle once when the player stands on the platform.
  void onSmash(Event& event);

  /// The platform this handler belongs to.
  const std::string& getPlatformName() const { return platformName_; }
  /// Whether the crackle has played.
  bool hasCrackled() const { return crackled_; }
  /// The nearest of the three platforms to the point on the ground plane (ties go to the later name).
  static std::string nearestPlatform(const struct Vector3& point);

 private:
  bool crackled_ = false;
  bool subscribed_ = false;
  std::string platformName_;
};
