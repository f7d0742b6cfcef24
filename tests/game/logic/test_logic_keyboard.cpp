// The logic controller reading the real keyboard: keys injected through the
// platform layer reach short-cuts and the time-scale keys via the input manager.
#include "tests/game/logic/LogicFixture.h"

#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/logic/InputKeyState.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"

namespace {

using platform::InputInjector;

// One frame at 60 frames per second, passed to every input update.
constexpr float kDt = 1.0f / 60.0f;

// Platform input is taken before each test, and all keys are released both before and after it, so
// a key held at the end of one test cannot appear in the next. The global time scale is restored
// to 1.
class LogicKeyboardTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
  }
  void TearDown() override {
    platform::Keyboard::releaseAll();
    platform::SdlSession::releaseInput();
    GameTimer::get().timeScale = 1.0f;
    LogicFixture::TearDown();
  }
};

// Each frame injects at most one key change, updates the input manager, and then lets the
// controller read the keys. Only the frame in which a key goes down is expected to act.
TEST_F(LogicKeyboardTest, ShortCutsAndTimeScaleFollowTheInjectedKeys) {
  InputManager input;
  InputKeyState keys(input);
  LogicController& lc = LogicController::get();
  lc.boot();
  // The controller reads keys through this adapter over the local InputManager, not the game's
  // shared one.
  lc.setKeyState(&keys);
  bool godMode = false;
  lc.registerParam("godMode", &godMode);
  lc.addShortCut("godMode", 'G');
  GameTimer::get().timeScale = 1.0f;

  struct Frame {
    int key;      // virtual key changed before the frame (0: none)
    bool down;
    bool godMode;
    float timeScale;
  };
  // For the time scale, pressing the right arrow raises 1.0 to 1.05 once. Holding or releasing it
  // leaves the value unchanged, and pressing the left arrow brings it back to 1.0.
  const Frame frames[] = {
      {'G', true, true, 1.0f},                 // pressed this frame: toggles
      {0, false, true, 1.0f},                  // held: no second toggle
      {'G', false, true, 1.0f},                // released
      {'G', true, false, 1.0f},                // pressed again
      {platform::VK_RIGHT, true, false, 1.05f},
      {0, false, false, 1.05f},                // held right arrow: steps once
      {platform::VK_RIGHT, false, false, 1.05f},
      {platform::VK_LEFT, true, false, 1.0f},
  };
  for (const Frame& f : frames) {
    if (f.key) InputInjector::key(f.key, f.down);
    input.update(kDt);
    lc.updateKeys();
    EXPECT_EQ(godMode, f.godMode) << "key " << f.key << " down " << f.down;
    EXPECT_NEAR(GameTimer::get().timeScale, f.timeScale, 1e-5f) << "key " << f.key << " down " << f.down;
  }
  // Unregistered with the same pointer, so the controller does not keep a pointer to the local
  // bool after the test.
  lc.unregisterParam("godMode", &godMode);
}

// InputKeyState::game() is expected to read the shared InputManager::get(), so an injected key is
// seen only after that manager's update.
TEST_F(LogicKeyboardTest, TheGameAdapterReadsTheGameInputManager) {
  InputInjector::key('K', true);
  InputManager::get().update(kDt);
  EXPECT_TRUE(InputKeyState::game().isKeyPressed('K'));
  EXPECT_FALSE(InputKeyState::game().isKeyPressed('J'));
  InputInjector::key('K', false);
  InputManager::get().update(kDt);
  EXPECT_FALSE(InputKeyState::game().isKeyPressed('K'));
}

}  // namespace
