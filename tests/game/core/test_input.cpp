// Input snapshot and control actions, driven by scripted keys, mouse and a
// virtual pad through the platform layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "game/core/ControlSettings.h"
#include "game/core/InputManager.h"
#include "platform/window/Cursor.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"

using platform::InputInjector;
using platform::XInputGamepad;

namespace {

// One frame at 60 Hz; the slow-machine cases use 1.0f instead.
constexpr float kDt = 1.0f / 60.0f;

// The ControlSettings holds a reference to the InputManager, so the manager must be built first.
// Releasing every key before either is built keeps keys left down by an earlier test out of this
// one.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
    input = std::make_unique<InputManager>();
    controls = std::make_unique<ControlSettings>(*input);
  }
  // The pad and the keys go before the session is released, so the next test acquires a session
  // with no pad attached and no key down.
  void TearDown() override {
    InputInjector::detachPad();
    platform::Keyboard::releaseAll();
    platform::SdlSession::releaseInput();
  }
  // Attaches the virtual pad and sets its state; the manager reads that state only on its next
  // update.
  void pad(const XInputGamepad& g) {
    ASSERT_TRUE(InputInjector::attachPad());
    ASSERT_TRUE(InputInjector::setPad(g));
  }
  // A pad state with only the thumb axes set, the right stick centred by default.
  static XInputGamepad stick(int16_t lx, int16_t ly, int16_t rx = 0, int16_t ry = 0) {
    XInputGamepad g;
    g.sThumbLX = lx;
    g.sThumbLY = ly;
    g.sThumbRX = rx;
    g.sThumbRY = ry;
    return g;
  }
  static XInputGamepad buttons(uint16_t mask) {
    XInputGamepad g;
    g.wButtons = mask;
    return g;
  }
  // Probes each action id from -1 through CONTROL_ACTION_COUNT inclusive. Any out-of-range id that
  // answered true would appear in the set and fail the comparison.
  std::set<int> actions(bool (ControlSettings::*query)(int) const) const {
    std::set<int> on;
    for (int a = -1; a <= CONTROL_ACTION_COUNT; ++a)
      if ((controls.get()->*query)(a)) on.insert(a);
    return on;
  }
  std::unique_ptr<InputManager> input;
  std::unique_ptr<ControlSettings> controls;
};

TEST_F(InputTest, JustPressedInTheFrameThePressIsFirstSeenWhateverItsLength) {
  struct Case {
    float dt;
    bool justPressed;
  };
  // A slow machine (a frame a second) must see presses too.
  for (const Case& c : {Case{kDt, true}, Case{0.099f, true}, Case{0.1f, true}, Case{1.0f, true}}) {
    // A fresh manager per case, so no held time carries over from the previous frame length.
    InputManager in;
    // The injected key changes nothing until update; the held time then becomes that update's dt.
    InputInjector::key(platform::VK_SPACE, true);
    in.update(c.dt);
    EXPECT_TRUE(in.isDown(IB_KEY_SPACE));
    EXPECT_EQ(in.isJustPressed(IB_KEY_SPACE), c.justPressed) << c.dt;
    EXPECT_FLOAT_EQ(in.getHeldTime(IB_KEY_SPACE), c.dt);
    EXPECT_TRUE(in.isKeyPressed(platform::VK_SPACE));
    // With the key still down, the second update clears just-pressed and adds a second dt to the
    // held time.
    in.update(c.dt);
    EXPECT_FALSE(in.isJustPressed(IB_KEY_SPACE));
    EXPECT_FALSE(in.isKeyPressed(platform::VK_SPACE));
    EXPECT_FLOAT_EQ(in.getHeldTime(IB_KEY_SPACE), 2 * c.dt);
    InputInjector::key(platform::VK_SPACE, false);
    in.update(c.dt);
    EXPECT_TRUE(in.isReleased(IB_KEY_SPACE));
    EXPECT_TRUE(in.isKeyReleased(platform::VK_SPACE));
    EXPECT_EQ(in.getHeldTime(IB_KEY_SPACE), 0.0f);
  }
}

TEST_F(InputTest, APressReleasedBetweenTwoFramesCountsOnce) {
  struct Case {
    const char* what;
    std::function<void(bool)> press;
    int button;
  };
  // A plain key, the left shift key that maps to IB_KEY_SHIFT, and mouse button 1 (right), which
  // is set on the manager directly rather than through the injector.
  const Case cases[] = {
      {"key", [](bool down) { InputInjector::key(platform::VK_RETURN, down); }, IB_KEY_ENTER},
      {"sided key", [](bool down) { InputInjector::key(platform::VK_LSHIFT, down); }, IB_KEY_SHIFT},
      {"mouse", [this](bool down) { input->setMouseButton(1, down); }, IB_MOUSE_RIGHT},
  };
  for (const Case& c : cases) {
    // Starts each case from a frame with the button up.
    input->update(1.0f);
    // Down and up both land before the next update. That update must still report the press, and
    // the one after must report the release.
    c.press(true);
    c.press(false);
    input->update(1.0f);
    EXPECT_TRUE(input->isJustPressed(c.button)) << c.what;
    input->update(1.0f);
    EXPECT_FALSE(input->isDown(c.button)) << c.what;
    EXPECT_TRUE(input->isReleased(c.button)) << c.what;
    // A fourth update must not report the release again.
    input->update(1.0f);
    EXPECT_FALSE(input->isReleased(c.button)) << c.what << ": one press, not two";
  }
  // The key table sees it too, and a held key with auto-repeat is one press.
  InputInjector::key('K', true);
  // A tap between frames also shows in the per-key table.
  InputInjector::key('K', false);
  input->update(1.0f);
  EXPECT_TRUE(input->isKeyPressed('K'));
  InputInjector::key('K', true);
  input->update(1.0f);
  // A second down without an up between them is a repeat and must not produce a new press.
  InputInjector::key('K', true);  // a repeat
  input->update(1.0f);
  EXPECT_TRUE(input->isKeyDown('K'));
  EXPECT_FALSE(input->isKeyPressed('K'));
  InputInjector::key('K', false);
}

// Over the level's pause the menu alone reads the input: what the game sees after the resume
// is what it saw before the pause, then the keys as they are, never the presses made meanwhile.
TEST_F(InputTest, TheGameSeesNoPressMadeWhilePausedAndSeesAKeyLetGoMeanwhileReleased) {
  InputInjector::key('Q', true);  // a charge held into the pause
  input->update(kDt);
  input->update(kDt);
  // The pause is taken with Q held for two frames.
  input->holdForPause();
  // Paused: the menu's frames, with held times standing (the level's delta is 0).
  InputInjector::key('Q', false);
  // Paused frames update with dt 0, so held times do not grow. Q is let go here.
  input->update(0.0f);
  for (int i = 0; i < 3; ++i) {  // three taps of Space in the pause's last frame, held on
    InputInjector::key(platform::VK_SPACE, true);
    if (i < 2) InputInjector::key(platform::VK_SPACE, false);
  }
  InputInjector::key('K', true);
  InputInjector::key('K', false);
  // K is tapped in the pause's last frame.
  input->update(0.0f);
  input->resumeAfterPause();
  // The first frame after the resume reports Q released and Space down without a press. The tap of
  // K is not reported either.
  input->update(kDt);
  EXPECT_TRUE(input->isReleased(IB_KEY_Q)) << "the charge's key let go in the pause";
  EXPECT_FALSE(input->isJustPressed(IB_KEY_SPACE)) << "a jump pressed in the pause";
  EXPECT_TRUE(input->isDown(IB_KEY_SPACE));
  EXPECT_FALSE(input->isKeyPressed('K'));
  // None of the three Space taps made in the pause is replayed in later frames.
  for (int i = 0; i < 3; ++i) {
    input->update(kDt);
    EXPECT_FALSE(input->isJustPressed(IB_KEY_SPACE)) << "a queued press played " << i + 2 << " frames after";
  }
  // A key held through the whole pause keeps the time it was held before it, and no new press.
  InputInjector::key(platform::VK_SPACE, false);
  // W is held for one frame before the pause and one after; the two paused updates add nothing, so
  // the held time comes to 2 * kDt.
  InputInjector::key('W', true);
  input->update(kDt);
  input->holdForPause();
  input->update(0.0f);
  input->update(0.0f);
  input->resumeAfterPause();
  input->update(kDt);
  EXPECT_FALSE(input->isJustPressed(IB_KEY_W));
  EXPECT_FLOAT_EQ(input->getHeldTime(IB_KEY_W), 2 * kDt);
  InputInjector::key('W', false);
}

// A slow frame (a second on the software renderer) can take in two taps of a key, or a
// release and a new press of a held one: each press is reported, one a frame.
TEST_F(InputTest, EveryPressBetweenTwoFramesIsReportedInAFrameOfItsOwn) {
  // heldBefore cases hold the button through a frame first; the taps then become up, down, up
  // before the next update.
  struct Case {
    const char* what;
    std::function<void(bool)> press;
    int button;
    bool heldBefore;  // down through the frame before the taps
  };
  const Case cases[] = {
      {"key", [](bool down) { InputInjector::key(platform::VK_DOWN, down); }, IB_KEY_DOWN, false},
      {"sided key", [](bool down) { InputInjector::key(platform::VK_RSHIFT, down); }, IB_KEY_SHIFT, false},
      {"mouse", [this](bool down) { input->setMouseButton(1, down); }, IB_MOUSE_RIGHT, false},
      {"held key", [](bool down) { InputInjector::key(platform::VK_RETURN, down); }, IB_KEY_ENTER, true},
      {"held mouse", [this](bool down) { input->setMouseButton(0, down); }, IB_MOUSE_LEFT, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a frame with the button up.
    input->update(1.0f);
    if (c.heldBefore) {
      c.press(true);
      input->update(1.0f);
      ASSERT_TRUE(input->isJustPressed(c.button)) << c.what;
      c.press(false);
      c.press(true);
      c.press(false);
    } else {
      for (int i = 0; i < 2; ++i) {
        c.press(true);
        c.press(false);
      }
    }
    // The first press is reported in this frame whichever way the taps came.
    input->update(1.0f);
    EXPECT_TRUE(input->isJustPressed(c.button)) << c.what;
    // Two separate taps give a second press here with the button down. A held button let go and
    // pressed once more has only the one new press; it stays up from here on.
    input->update(1.0f);
    EXPECT_EQ(input->isJustPressed(c.button), !c.heldBefore) << c.what << ": the second tap";
    EXPECT_TRUE(input->isDown(c.button) || c.heldBefore) << c.what;
    input->update(1.0f);
    EXPECT_FALSE(input->isJustPressed(c.button)) << c.what << ": no third";
    EXPECT_FALSE(input->isDown(c.button)) << c.what;
  }
  // The key table, and the menu's action over it.
  for (int i = 0; i < 2; ++i) {
    // K and the up arrow are each tapped twice before one update.
    InputInjector::key('K', true);
    InputInjector::key('K', false);
    InputInjector::key(platform::VK_UP, true);
    InputInjector::key(platform::VK_UP, false);
  }
  // The two taps come out in frames 0 and 1, and CA_MENU_UP follows the up arrow the same way;
  // frame 2 has neither.
  for (int frame = 0; frame < 3; ++frame) {
    input->update(1.0f);
    EXPECT_EQ(input->isKeyPressed('K'), frame < 2) << "frame " << frame;
    EXPECT_EQ(controls->isActionJustPressed(CA_MENU_UP), frame < 2) << "frame " << frame;
  }
}

TEST_F(InputTest, WheelIsAButtonForExactlyOneFrame) {
  // The sign picks the button: 120 gives IB_WHEEL_UP, and -240 gives IB_WHEEL_DOWN as a single
  // press even though its size is two notches.
  for (int delta : {120, -240}) {
    const int button = delta > 0 ? IB_WHEEL_UP : IB_WHEEL_DOWN;
    const int other = delta > 0 ? IB_WHEEL_DOWN : IB_WHEEL_UP;
    // The wheel value is read during update and then reset to 0, so the wheel button is down for
    // exactly that one update.
    input->setWheel(delta);
    input->update(kDt);
    EXPECT_TRUE(input->isJustPressed(button)) << delta;
    EXPECT_FALSE(input->isDown(other)) << delta;
    EXPECT_EQ(input->getWheel(), 0) << "cleared at the end of the update";
    input->update(kDt);
    EXPECT_FALSE(input->isDown(button)) << delta;
    EXPECT_TRUE(input->isReleased(button)) << delta;
  }
}

TEST_F(InputTest, StickDeadZoneMagnitudeAndDirection) {
  struct Case {
    int16_t x, y;
    float magnitude, dirX, dirY;
  };
  // Unit components of a 45-degree diagonal.
  const float d = 1.0f / std::sqrt(2.0f);
  // The magnitude is the stick length over 32767, cut to 0 inside the dead zone and clamped to 1.
  // A stick exactly on the dead zone (7849) gives 0 but keeps its direction. A full diagonal is
  // longer than 32767, so it clamps to 1.
  const Case cases[] = {
      {7849, 0, 0.0f, 1.0f, 0.0f},             // on the dead zone
      {5000, 5000, 0.0f, d, d},                // inside it on a diagonal (length 7071)
      {32767, 0, 1.0f, 1.0f, 0.0f},            // full on one axis
      {-32768, -32768, 1.0f, -d, -d},          // diagonal beyond full, clamped
      {0, 16000, 16000.0f / 32767.0f, 0.0f, 1.0f},
      {0, 0, 0.0f, 0.0f, 0.0f},                // centred: no direction instead of NaN
  };
  for (const Case& c : cases) {
    // Both sticks get the same values, so one case checks the dead zone on each.
    pad(stick(c.x, c.y, c.x, c.y));
    input->update(kDt);
    ASSERT_TRUE(input->isPadConnected());
    EXPECT_NEAR(input->getLeftStickMagnitude(), c.magnitude, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(input->getLeftStickDirX(), c.dirX, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(input->getLeftStickDirY(), c.dirY, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(input->getRightStickMagnitude(), c.magnitude, 1e-5f) << "same dead zone on the right";
  }
}

TEST_F(InputTest, ScriptedSequenceDrivesTheActions) {
  struct Frame {
    const char* what;
    std::function<void()> act;
    std::set<int> active, justPressed, released;
  };
  // Each act runs before one update and its effects persist. Keys stay down until released, and
  // each pad call replaces the whole previous pad state, so releasing A shows as CA_JUMP released
  // in the next pad frame. In the last frame the stick and d-pad are still set, which keeps
  // CA_RIGHT, CA_MENU_DOWN and CA_MENU_RIGHT active.
  const Frame frames[] = {
      {"idle", [] {}, {}, {}, {}},
      {"W down", [] { InputInjector::key('W', true); }, {CA_FORWARD}, {}, {}},
      {"Space down", [] { InputInjector::key(platform::VK_SPACE, true); }, {CA_FORWARD, CA_JUMP}, {CA_JUMP}, {}},
      {"W up, Space held", [] { InputInjector::key('W', false); }, {CA_JUMP}, {}, {}},
      {"Space up", [] { InputInjector::key(platform::VK_SPACE, false); }, {}, {}, {CA_JUMP}},
      {"pad A and Start",
       [this] { pad(buttons(platform::XINPUT_GAMEPAD_A | platform::XINPUT_GAMEPAD_START)); },
       {CA_JUMP, CA_MENU_ACCEPT, CA_MENU_BACK}, {CA_JUMP, CA_MENU_ACCEPT, CA_MENU_BACK}, {}},
      {"pad X, right shoulder, left trigger",
       [this] {
         XInputGamepad g = buttons(platform::XINPUT_GAMEPAD_X | platform::XINPUT_GAMEPAD_RIGHT_SHOULDER);
         g.bLeftTrigger = 30;
         pad(g);
       },
       {CA_ATTACK, CA_ACTION_8, CA_ACTION_11}, {CA_ATTACK, CA_ACTION_8, CA_ACTION_11},
       {CA_JUMP}},
      {"pad d-pad down and left stick right",
       [this] {
         XInputGamepad g = stick(20000, 0);
         g.wButtons = platform::XINPUT_GAMEPAD_DPAD_DOWN;
         pad(g);
       },
       {CA_RIGHT, CA_SWITCH_CHARACTER, CA_MENU_DOWN, CA_MENU_RIGHT},
       {CA_SWITCH_CHARACTER, CA_MENU_DOWN, CA_MENU_RIGHT},
       {CA_ATTACK, CA_ACTION_8, CA_ACTION_11}},
      {"keys R, F, E, Q and arrows", [] {
         for (int vk : {'R', 'F', 'E', 'Q'}) InputInjector::key(vk, true);
         InputInjector::key(platform::VK_UP, true);
       },
       {CA_RIGHT, CA_ACTION_6, CA_ACTION_7, CA_ACTION_8, CA_ACTION_9, CA_MENU_DOWN, CA_MENU_RIGHT, CA_MENU_UP},
       {CA_ACTION_6, CA_ACTION_7, CA_ACTION_8, CA_ACTION_9, CA_MENU_UP}, {}},
  };
  for (const Frame& f : frames) {
    f.act();
    input->update(kDt);
    EXPECT_EQ(actions(&ControlSettings::isActionActive), f.active) << f.what;
    EXPECT_EQ(actions(&ControlSettings::isActionJustPressed), f.justPressed) << f.what;
    EXPECT_EQ(actions(&ControlSettings::isActionReleased), f.released) << f.what;
  }
  // W was released in the fourth frame, so the forward action has no held time left.
  EXPECT_EQ(controls->getActionHeldTime(CA_FORWARD), 0.0f);
}

TEST_F(InputTest, MenuStepFromTheStickFiresOnlyWhenLeavingRest) {
  // The stick must first be seen at rest for the move away from rest to count as a step.
  pad(stick(0, 0));
  input->update(kDt);
  // Pushing the stick to 20000 on Y fires CA_MENU_UP once. Holding it there keeps the action
  // active without firing again.
  pad(stick(0, 20000));
  input->update(kDt);
  EXPECT_TRUE(controls->isActionJustPressed(CA_MENU_UP));
  input->update(kDt);
  EXPECT_FALSE(controls->isActionJustPressed(CA_MENU_UP));
  EXPECT_TRUE(controls->isActionActive(CA_MENU_UP)) << "still held";
}

TEST_F(InputTest, SwitchesLockActions) {
  for (int vk : std::vector<int>{'W', 'S', 'A', 'D', platform::VK_SPACE, 'R', platform::VK_UP, platform::VK_RETURN})
    InputInjector::key(vk, true);
  input->update(kDt);
  // The switch is applied after the update and affects queries at once. With it on, only movement
  // and the two menu actions stay active, so jump and the R action are hidden until it is turned
  // off.
  controls->onlyRunOn = true;
  EXPECT_EQ(actions(&ControlSettings::isActionActive),
            (std::set<int>{CA_FORWARD, CA_BACK, CA_RIGHT, CA_LEFT, CA_MENU_UP, CA_MENU_ACCEPT}));
  EXPECT_FALSE(controls->isActionJustPressed(CA_JUMP));
  controls->onlyRunOn = false;
  EXPECT_TRUE(controls->isActionActive(CA_JUMP));
  EXPECT_TRUE(controls->isActionKeyDown(CA_JUMP));
  EXPECT_FLOAT_EQ(controls->getActionHeldTime(CA_JUMP), kDt);
  // With commandOn off, every action query answers nothing, including key-down and held time.
  controls->commandOn = false;
  EXPECT_TRUE(actions(&ControlSettings::isActionActive).empty());
  EXPECT_TRUE(actions(&ControlSettings::isActionJustPressed).empty());
  EXPECT_FALSE(controls->isActionKeyDown(CA_JUMP));
  EXPECT_EQ(controls->getActionHeldTime(CA_JUMP), 0.0f);
}

TEST_F(InputTest, MouseLooksOnlyWhileCapturedAndNotWithMiddleHeld) {
  // Motion while the cursor is free is not turned into camera movement.
  InputInjector::mouseMotion(100, 100);
  input->update(kDt);
  InputInjector::mouseMotion(130, 90);
  input->update(kDt);
  EXPECT_EQ(controls->getCameraYaw(), 0.0f) << "a free cursor reports no movement";

  InputInjector::mouseMove(40, 40);  // before the capture: not counted after it
  // Gaining focus hides and holds the cursor. The first captured update reports no delta, so the
  // move made before the capture is lost.
  input->onFocusGained();
  EXPECT_FALSE(platform::Cursor::isVisible());
  input->update(kDt);
  EXPECT_EQ(input->getCursorDeltaX(), 0) << "the first captured frame has no delta";
  EXPECT_TRUE(platform::Cursor::isHeld());
  // Two moves within a frame add up.
  InputInjector::mouseMove(5, -2);
  InputInjector::mouseMove(7, -3);
  input->update(kDt);
  EXPECT_EQ(controls->getCameraYaw(), 12.0f);
  EXPECT_EQ(controls->getCameraPitch(), -5.0f);
  input->update(kDt);
  EXPECT_EQ(controls->getCameraYaw(), 0.0f) << "a frame without movement";

  // Holding mouse button 2 (middle) stops mouse look and drives CA_ACTION_10.
  input->setMouseButton(2, true);
  InputInjector::mouseMove(7, 0);
  input->update(kDt);
  EXPECT_EQ(controls->getCameraYaw(), 0.0f);
  EXPECT_TRUE(controls->isActionActive(CA_ACTION_10));
  EXPECT_TRUE(controls->isActionJustPressed(CA_ACTION_10));
  EXPECT_FALSE(controls->isActionActive(CA_ACTION_11));

  // Losing focus frees and shows the cursor, and later moves give no delta.
  input->onFocusLost();
  EXPECT_TRUE(platform::Cursor::isVisible());
  EXPECT_FALSE(platform::Cursor::isHeld());
  InputInjector::mouseMove(-30, 9);
  input->update(kDt);
  EXPECT_EQ(input->getCursorDeltaX(), 0);
}

TEST_F(InputTest, RightStickLooksAtPadSpeed) {
  // The right stick at full right gives a yaw of 150 in one update; with its Y at 0, the pitch
  // stays 0.
  pad(stick(0, 0, 32767, 0));
  input->update(kDt);
  EXPECT_FLOAT_EQ(controls->getCameraYaw(), 150.0f);
  EXPECT_EQ(controls->getCameraPitch(), 0.0f);
  EXPECT_TRUE(controls->isPadConnected());
}

TEST_F(InputTest, PadEntriesKeepTheirLastValueWhenThePadGoes) {
  XInputGamepad g = buttons(platform::XINPUT_GAMEPAD_X | platform::XINPUT_GAMEPAD_START);
  g.bRightTrigger = 200;
  pad(g);
  input->update(kDt);
  EXPECT_TRUE(input->isDown(IB_PAD_X));
  EXPECT_TRUE(input->isDown(IB_PAD_START));
  EXPECT_TRUE(input->isRightTriggerDown());
  EXPECT_TRUE(input->isPadButton(platform::XINPUT_GAMEPAD_START));
  // After the pad goes, X and the right trigger keep their last values. Start, which is read from
  // the stored pad state, goes up because that state is zeroed.
  InputInjector::detachPad();
  input->update(kDt);
  EXPECT_FALSE(input->isPadConnected());
  EXPECT_TRUE(input->isDown(IB_PAD_X));
  EXPECT_TRUE(input->isDown(IB_PAD_RIGHT_TRIGGER));
  EXPECT_FALSE(input->isDown(IB_PAD_START)) << "Start reads the cleared state";
  EXPECT_FALSE(controls->isPadConnected());
  EXPECT_EQ(input->getPadState().Gamepad.wButtons, 0);
}

TEST_F(InputTest, OutOfRangeQueriesAnswerNothing) {
  InputInjector::key('A', true);
  input->update(kDt);
  // The button count itself is out of range, as are the key codes 255 and 4096.
  for (int b : std::vector<int>{-1, INPUT_BUTTON_COUNT, 1000}) {
    EXPECT_FALSE(input->isDown(b));
    EXPECT_FALSE(input->isJustPressed(b));
    EXPECT_FALSE(input->isReleased(b));
    EXPECT_EQ(input->getHeldTime(b), 0.0f);
  }
  for (int vk : {-1, 255, 4096}) {
    EXPECT_FALSE(input->isKeyDown(vk));
    EXPECT_FALSE(input->isKeyPressed(vk));
    EXPECT_FALSE(input->isKeyReleased(vk));
  }
}

TEST_F(InputTest, SwitchesRegisterUnderTheirScriptNames) {
  // The lambda captures nothing, so what it sees is kept in a static vector. The switches arrive
  // in the order commandOn, onlyRunOn, changeOn, each paired with the address of its member on
  // controls.
  static std::vector<std::pair<std::string, bool*>> seen;
  seen.clear();
  controls->registerSwitches([](const std::string& name, bool* value) { seen.emplace_back(name, value); });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("commandOn"), &controls->commandOn));
  EXPECT_EQ(seen[1], std::make_pair(std::string("onlyRunOn"), &controls->onlyRunOn));
  EXPECT_EQ(seen[2], std::make_pair(std::string("changeOn"), &controls->changeOn));
}

}  // namespace
