// Pads in the XInput layout, read from an SDL virtual controller.
#include "platform/window/GamePad.h"
#include "platform/window/InputInjector.h"
#include "platform/window/SdlSession.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// SetUp starts SDL's input side for each test, and TearDown detaches the virtual pad before
// releasing it, so a pad one test attached does not outlive that test.
class GamePadTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(SdlSession::acquireInput()); }
  void TearDown() override {
    InputInjector::detachPad();
    SdlSession::releaseInput();
  }
};

TEST_F(GamePadTest, NoPadAnswersFalseAndLeavesStateAlone) {
  // The packet number is preset to 77 so the check below can show that a failed read writes
  // nothing into the state.
  XInputState s;
  s.dwPacketNumber = 77;
  EXPECT_FALSE(GamePad::getState(0, s));
  EXPECT_EQ(s.dwPacketNumber, 77u);
  // Still with no pad attached, the read at kMaxPads and the rumble request both answer false.
  EXPECT_FALSE(GamePad::getState(kMaxPads, s));
  EXPECT_FALSE(GamePad::setVibration(0, 1, 2));
}

// Each case is written through the injector and read back field by field. Every expected value
// equals its input, so the limits 32767, -32768 and -32767 and the triggers 255 and 1 must come
// through unchanged.
TEST_F(GamePadTest, ReportsTheXInputLayout) {
  ASSERT_TRUE(InputInjector::attachPad());
  struct Case {
    XInputGamepad in;
    XInputGamepad expected;  // same as `in` except where SDL's ranges meet XInput's
  };
  XInputGamepad full;
  full.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_START |
                  XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER;
  full.bLeftTrigger = 255;
  full.bRightTrigger = 1;
  full.sThumbLX = 32767;
  full.sThumbLY = 12000;  // up
  full.sThumbRX = -32768;
  full.sThumbRY = -9000;  // down
  XInputGamepad extremes;
  extremes.wButtons = XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN |
                      XINPUT_GAMEPAD_DPAD_RIGHT;
  extremes.bLeftTrigger = 100;
  extremes.sThumbLY = -32767;
  extremes.sThumbRY = 32767;
  const Case cases[] = {{XInputGamepad{}, XInputGamepad{}}, {full, full}, {extremes, extremes}};
  uint32_t lastPacket = 0;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    ASSERT_TRUE(InputInjector::setPad(cases[i].in));
    XInputState s;
    ASSERT_TRUE(GamePad::getState(0, s)) << i;
    const XInputGamepad& e = cases[i].expected;
    EXPECT_EQ(s.Gamepad.wButtons, e.wButtons) << i;
    EXPECT_EQ(s.Gamepad.bLeftTrigger, e.bLeftTrigger) << i;
    EXPECT_EQ(s.Gamepad.bRightTrigger, e.bRightTrigger) << i;
    EXPECT_EQ(s.Gamepad.sThumbLX, e.sThumbLX) << i;
    EXPECT_EQ(s.Gamepad.sThumbLY, e.sThumbLY) << i;
    EXPECT_EQ(s.Gamepad.sThumbRX, e.sThumbRX) << i;
    EXPECT_EQ(s.Gamepad.sThumbRY, e.sThumbRY) << i;
    // The first reading has no earlier packet to differ from, so the packet check starts at the
    // second case.
    if (i > 0) {
      EXPECT_NE(s.dwPacketNumber, lastPacket) << "a change moves the packet number";
    }
    lastPacket = s.dwPacketNumber;
  }
  // This read comes with no setPad since the last one, so the packet number must stay where it
  // was.
  XInputState again;
  ASSERT_TRUE(GamePad::getState(0, again));
  EXPECT_EQ(again.dwPacketNumber, lastPacket) << "no change, same packet";
  EXPECT_FALSE(GamePad::getState(1, again)) << "one pad answers for user 0 only";
}

TEST_F(GamePadTest, VibrationSpeedsReachThePadLayer) {
  ASSERT_TRUE(InputInjector::attachPad());
  GamePad::setVibration(0, 40000, 1000);  // SDL's virtual pad cannot rumble; the request still lands
  uint16_t l = 0, r = 0;
  // lastVibration hands back the two speeds of the last setVibration for that user, as the comment
  // above says the virtual pad itself cannot rumble.
  GamePad::lastVibration(0, l, r);
  EXPECT_EQ(l, 40000);
  EXPECT_EQ(r, 1000);
}

TEST_F(GamePadTest, UnpluggedPadStopsAnswering) {
  ASSERT_TRUE(InputInjector::attachPad());
  XInputState s;
  ASSERT_TRUE(GamePad::getState(0, s));
  InputInjector::detachPad();
  EXPECT_FALSE(GamePad::getState(0, s));
}

} // namespace
