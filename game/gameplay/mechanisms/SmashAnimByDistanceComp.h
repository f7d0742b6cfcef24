#pragma once
// Starts its entity's animation when the player smashes while standing on the
// source platform chosen at init (the nearest of three named level pieces).
// A bone-animated entity also plays a loop sound while it moves and a stop
// sound when it halts.
#include <string>

#include "game/core/Component.h"
#include "game/gameplay/mechanisms/BonePlatformMotion.h"

class BonesAnimationComp;
class Event;
class RigidAnimationComp;
class SoundComp;
class TransformComp;

class SmashAnimByDistanceComp : public Component {
 public:
  SmashAnimByDistanceComp() = default;
  /// Leaves the gameplay list and "smash".
  ~SmashAnimByDistanceComp() override;

  /// Finds the animation (rigid, else bones), chooses the source, listens to "smash", joins the gameplay list.
  void init() override;
  /// Bones variant: the movement sound and action step.
  void update() override;
  /// Stops listening and sets the removal mark.
  void markForRemoval() override;
  /// A smash with the player on the source starts the animation, once.
  void onSmash(Event& event);

  /// The platform the player must stand on.
  const std::string& getSourceName() const { return sourceName; }
  /// Whether a smash started the animation.
  bool isTriggered() const { return motion.triggered; }
  /// Whether the entity plays a rigid animation (else its bones).
  bool isRigid() const { return rigidVariant; }

 private:
  void chooseSource();

  BonePlatformMotion motion;
  bool rigidVariant = true;
  BonesAnimationComp* bones = nullptr;
  RigidAnimationComp* rigid = nullptr;
  TransformComp* ownTransform = nullptr;
  std::string sourceName;
  SoundComp* sound = nullptr;
};
