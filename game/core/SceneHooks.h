#pragma once
// The managers a scene drives live in libraries built on top of core (render,
// physics, AI, logic, menu, sound ...). Core reaches them through these hooks;
// the game program fills them in once, keeping the fixed frame order in one
// place. Every hook does nothing by default, so core runs on its own in tests.
#include <string>
#include <vector>

class IScene;

/// The managers behind the scenes' boot, load, frame and unload steps.
class SceneHooks {
 public:
  virtual ~SceneHooks() = default;
  /// Level boot: the logic side, then every manager's init in the level's order.
  virtual void levelBoot() {}
  /// Level load: parse each "data/scenes/<sceneName>/<file>.xml" in order, skipping missing files.
  virtual void levelLoad(const std::string& /*sceneName*/, const std::vector<std::string>& /*files*/) {}
  /// Level loaded: player script, cameras, render states, player, helper entities, random stream restarted.
  virtual void levelOnLoaded(IScene& /*scene*/) {}
  /// Level frame update: every manager's update in the level's order.
  virtual void levelUpdate() {}
  /// Level drawing between begin and end of the frame (render manager, profiler, overlays, GUI, menu).
  virtual void levelRender() {}
  /// Level unload: every manager cleared, entities last.
  virtual void levelUnload() {}
  /// The level's camera entity changes (Scene::setCamera); returns false when nothing changed.
  virtual bool levelSetCamera(const std::string& /*entityName*/) { return false; }
  /// Menu boot: video player, sound manager, menu controller.
  virtual void guiBoot() {}
  /// Menu frame update: menu controller, then video player.
  virtual void guiUpdate() {}
  /// Menu drawing between begin and end of the frame.
  virtual void guiRender() {}
  /// Menu unload: video player cleared.
  virtual void guiUnload() {}
  /// A scene finished loading: "scene_loaded" to the dispatcher (when `sendEvent`) and always to the menu.
  virtual void sceneLoaded(int /*index*/, bool /*sendEvent*/) {}

  /// The hooks in use (do-nothing hooks until set).
  static SceneHooks& get();
  /// Uses `hooks` from now on (null restores the do-nothing hooks); the caller keeps ownership.
  static void set(SceneHooks* hooks);
};
