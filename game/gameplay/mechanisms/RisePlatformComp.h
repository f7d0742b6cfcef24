#pragma once
// A platform of a path that builds itself in front of the player: rising plays
// its rigid animation and gives it a trigger volume of the platform's shape;
// the player's first entry into that trigger rises the nearest platform of the
// path that has not risen yet. The platform owns the triggers it builds.
#include <memory>
#include <string>
#include <vector>

#include "game/core/Component.h"

class Entity;
class Event;
class RigidAnimationComp;
class TransformComp;

class RisePlatformComp : public Component {
 public:
  RisePlatformComp();
  /// Leaves the gameplay list and "trigger_first_enter"; frees its triggers.
  ~RisePlatformComp() override;

  /// Copies the name, finds the transform and rigid animation, listens to "trigger_first_enter", joins the gameplay list.
  void init() override;
  /// Keeps the newest trigger on the platform while its animation moves it.
  void update() override;
  /// Its triggers leave the physics world with the platform.
  void markForRemoval() override;

  /// Rises this platform: plays its animation and "platform_up" and builds a trigger (again on each call).
  void rise();
  /// Rises the nearest platform tagged "trigger_rigidanim" that has not risen; nothing when none is left.
  void riseNearest();
  /// A "trigger_first_enter" whose "type" is this platform's name advances the path.
  void onTriggerFirstEnter(Event& event);

  /// Whether the platform has risen.
  bool hasRisen() const { return risen; }
  /// The trigger built by the last rise, or null.
  Entity* getTriggerEntity() const { return triggers_.empty() ? nullptr : triggers_.back().get(); }
  /// How many triggers the platform has built.
  size_t getTriggerCount() const { return triggers_.size(); }

 private:
  TransformComp* ownTransform = nullptr;
  RigidAnimationComp* animation = nullptr;
  bool risen = false;
  std::string name;
  std::vector<std::unique_ptr<Entity>> triggers_;
};
