#pragma once
// The level scene: where the engine's managers are started, driven in the
// frame's fixed order, and cleared (through SceneHooks).
#include "game/core/IScene.h"

/// A level.
class Scene : public IScene {
 public:
  Scene() = default;
  /// Runs the level's boot steps.
  void boot() override;
  /// Parses the level's files under data/scenes/<name>/.
  void load() override;
  /// Finishes the level (player, cameras, helpers) and marks it loaded.
  void onLoaded() override;
  /// The level's frame update.
  void update() override;
  /// Clears to opaque black, draws the frame between begin and end, presents.
  void render() override;
  /// Clears every manager and marks it not loaded.
  void unload() override;
  /// True between onLoaded and unload.
  bool isLoaded() const override { return loaded_; }
  /// Makes the named entity's camera the active one (nothing when it already is).
  void setCamera(const std::string& entityName) override;
  /// The name set by setName.
  std::string getName() const override { return name_; }

  /// Colour the level clears to (opaque black).
  static constexpr unsigned kClearColour = 0xFF000000u;

 private:
  bool loaded_ = false;
};
