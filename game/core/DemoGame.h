#pragma once
#include "game/core/Game.h"

/// The game: the menu and the level "scene0".
class DemoGame : public Game {
 public:
  /// Index of the menu scene.
  static constexpr int kMenuScene = 0;
  /// Index of the level.
  static constexpr int kLevelScene = 1;

  /// Reads data/demo.xml, registers "GuiScene" and "scene0", and requests the first scene.
  void boot() override;
  /// Requests a plain switch to the scene manager's first scene.
  void startFirstScene();
};
