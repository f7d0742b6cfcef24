#pragma once
// Shared set-up of the logic tests: the level host booted on the fixture level
// in tests/game/logic/data, a clean logic controller and captured log lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/logic/KeyState.h"
#include "game/logic/LogicController.h"
#include "game/logic/LogicManager.h"

inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void captureLog(LogLevel, const char* text) { logLines().push_back(text); }

/// Keys pressed in the current frame, set by the test.
class FakeKeys : public KeyState {
 public:
  bool isKeyPressed(int vk) const override { return keys.count(vk) != 0; }
  bool isJustPressed(int button) const override { return buttons.count(button) != 0; }
  std::set<int> keys;
  std::set<int> buttons;
};

/// Records the scene's camera switches, as the game's hooks make them.
class CameraHooks : public SceneHooks {
 public:
  void levelBoot() override { LogicManager::get().onBoot(); }
  bool levelSetCamera(const std::string& name) override {
    cameras.push_back(name);
    return true;
  }
  std::vector<std::string> cameras;
};

/// Makes a level scene named "testlevel" current through the scene manager, with the hooks
/// given, and boots the logic controller on it.
inline void enterTestLevel(SceneHooks* hooks) {
  SceneHooks::set(hooks);
  SceneManager& scenes = SceneManager::get();
  scenes.init();
  const int index = scenes.getSceneCount();
  scenes.addScene(SceneDescriptor("testlevel", true));
  scenes.changeScene(index);
  scenes.update();
  LogicController::get().boot();
}

/// Leaves what enterTestLevel and the test made: the cascade, the managers' objects, the
/// scene, and the timer's step back at 1/60 s.
inline void leaveTestLevel() {
  LogicController::get().executeOnCascade = false;
  LogicController::get().resetCascade();
  GameTimer::get().delta = 1.0f / 60.0f;
  GameTimer::get().smoothedDelta = 1.0f / 60.0f;
  AIManager::get().clear();
  GameplayManager::get().clear();
  EntityManager::get().clear();
  SceneManager::get().shutdown();
  SceneHooks::set(nullptr);
}

class LogicFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setSink(&captureLog);
    logLines().clear();
    LogicController& lc = LogicController::get();
    lc.clear();
    lc.clearShortCuts();
    lc.resetCascade();
    lc.executeOnCascade = false;
    lc.setKeyState(nullptr);
    LogicManager::get().setDataFolder("tests/game/logic/data/");
  }
  void TearDown() override {
    LogicController::get().setKeyState(nullptr);
    Log::setSink(nullptr);
  }
  /// tostring(expr) evaluated in the level's state; "<error>" when it fails.
  std::string eval(const std::string& expr) {
    LogicManager& host = LogicManager::get();
    if (!host.doString("__result = tostring(" + expr + ")")) return "<error>";
    lua_State* L = host.getScript()->getState();
    lua_getglobal(L, "__result");
    std::string r = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return r;
  }
};
