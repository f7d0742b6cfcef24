#pragma once
// Opens a level object (a door, a bridge) when the fight of the nearest enemy
// group ends ("combat_ended" naming that group). A bone-animated object plays
// a loop sound while it moves and a stop sound when it halts.
#include <string>

#include "game/core/Component.h"
#include "game/gameplay/mechanisms/BonePlatformMotion.h"

class BonesAnimationComp;
class Event;
class RigidAnimationComp;
class SoundComp;
class TransformComp;

class WinCombatAnimComp : public Component {
 public:
  WinCombatAnimComp() = default;
  /// Leaves the gameplay list and "combat_ended".
  ~WinCombatAnimComp() override;

  /// Finds the animation (rigid, else bones), listens to "combat_ended", joins the gameplay list.
  void init() override;
  /// First update: finds the group; bones variant: the movement sound and action step.
  void update() override;
  /// Stops listening and sets the removal mark.
  void markForRemoval() override;
  /// The end of its group's fight starts the animation.
  void onCombatEnded(Event& event);

  /// The group whose fight opens it (empty: no enemy within 300).
  const std::string& getGroupName() const { return groupName; }
  /// Whether the group has been looked for.
  bool isGroupLookedUp() const { return groupLookedUp; }

 private:
  void findGroup();

  std::string groupName;
  RigidAnimationComp* rigid = nullptr;
  BonesAnimationComp* bones = nullptr;
  TransformComp* ownTransform = nullptr;
  bool groupLookedUp = false;
  bool rigidVariant = true;
  BonePlatformMotion motion;
  SoundComp* sound = nullptr;
};
