#pragma once
// The managers behind the scenes, in the level's fixed order. Steps whose
// subsystem has not joined the program yet are named where they belong.
#include <string>
#include <vector>

#include "game/core/SceneHooks.h"

class CameraComp;
struct ApplicationHooks;

/// The game program's scene steps.
class GameSceneHooks : public SceneHooks {
 public:
  /// Logic side first, then the managers' init in order.
  void levelBoot() override;
  /// Every scene file of the level through one scene parser; missing files are skipped.
  void levelLoad(const std::string& sceneName, const std::vector<std::string>& files) override;
  /// Player script, cameras, render states, player, helper entity, random stream restarted.
  void levelOnLoaded(IScene& scene) override;
  /// The managers' update in order.
  void levelUpdate() override;
  /// The render manager's frame, profiler, overlays, GUI.
  void levelRender() override;
  /// The managers cleared in order, the dispatcher before the entities.
  void levelUnload() override;
  /// Makes the named entity's camera the active one.
  bool levelSetCamera(const std::string& entityName) override;
  /// Menu boot: the video player, the sound manager, then the menu controller (once per run).
  void guiBoot() override;
  /// Menu frame: the menu controller, then the video player.
  void guiUpdate() override;
  /// Menu drawing: the menu controller's resources.
  void guiRender() override;
  /// Menu unload: the video player cleared.
  void guiUnload() override;
  /// "scene_loaded" to every listener for levels; the menu hears of every scene.
  void sceneLoaded(int index, bool sendEvent) override;

  /// The camera the level is drawn from, or null before a level is loaded.
  CameraComp* getActiveCamera() const { return activeCamera_; }
  /// The level's debug camera, or null.
  CameraComp* getDebugCamera() const { return debugCamera_; }

  /// One-time wiring of the libraries to each other: the mesh reader, texture look-up,
  /// script switches of the render manager, the GUI's device and effect slots.
  static void installGlobals();
  /// installGlobals, then the device and effect hooks of the application.
  static void installApplicationHooks(ApplicationHooks& hooks);
  /// Draws through the shared effect from now on (after each load or reload of it).
  static void installEffectBackend();
  /// Forgets the effect backend (before the effect or the device goes).
  static void releaseEffectBackend();
  /// Before the device goes: the effect backend and every texture the texture managers hold.
  static void releaseGraphics();

 private:
  // The level's script did not load or makes no player: back to the title, or the end of an unattended run.
  void refuseLevel(const char* why);
  void setupCameras();
  void useCamera(CameraComp* camera);
  CameraComp* activeCamera_ = nullptr;
  CameraComp* debugCamera_ = nullptr;
};
