#pragma once
// The managers behind the scenes, in the level's fixed order. Steps whose
// subsystem has not joined the program yet are named where they belong.
#include "game/core/SceneHooks.h"

/// The game program's scene steps.
class GameSceneHooks : public SceneHooks {
 public:
  /// Logic side first, then the managers' init in order.
  void levelBoot() override;
  /// Player script, player look-up, random seed.
  void levelOnLoaded(IScene& scene) override;
  /// The managers' update in order.
  void levelUpdate() override;
  /// The managers cleared in order, the dispatcher before the entities.
  void levelUnload() override;
  /// "scene_loaded" to every listener for levels.
  void sceneLoaded(int index, bool sendEvent) override;
};
