#pragma once
// The menu scene.
#include "game/core/IScene.h"

/// The menu; booted once per life, whatever switches happen in between.
class GUIScene : public IScene {
 public:
  GUIScene() = default;
  /// Starts the video player, sound and menu once; later calls do nothing while loaded.
  void boot() override;
  /// Menu controller, then video player.
  void update() override;
  /// Clears to 0xFF010100, draws the menu between begin and end, presents.
  void render() override;
  /// Clears the video player; the next boot starts the menu again.
  void unload() override;
  /// True once booted, until unloaded.
  bool isLoaded() const override { return loaded_; }
  /// Always "GUIScene", whatever name was set.
  std::string getName() const override { return guiName_; }

  /// Colour the menu clears to.
  static constexpr unsigned kClearColour = 0xFF010100u;

 private:
  std::string guiName_ = "GUIScene";
  bool loaded_ = false;
};
