// The window, its message pump and the key state, on SDL's offscreen driver.
#include "platform/window/Cursor.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

// One message as the procedure received it, with both parameters, so that tests can compare whole
// calls.
struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

std::vector<Seen> g_seen;
// Set by recordingProc during WM_DESTROY; it is true only when the window still had its SDL window
// at that moment.
bool g_windowAliveAtDestroy = false;

intptr_t recordingProc(Window& w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back({msg, wParam, lParam});
  if (msg == WM_DESTROY) {
    // The SDL window must still exist and carry this window's id, which shows that WM_DESTROY
    // comes before the SDL window is torn down.
    g_windowAliveAtDestroy = w.sdlWindow() != nullptr && SDL_GetWindowID(w.sdlWindow()) == w.id();
    // Posting the quit here is what puts WM_QUIT at the end of the close test's pump; returning 0
    // keeps WM_DESTROY away from defWindowProc.
    MessageQueue::postQuitMessage(0);
    return 0;
  }
  return w.defWindowProc(msg, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
  // The driver is set without overwrite, so a driver named in the environment wins; queue and
  // record are emptied after creation so only messages the test itself causes are counted.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(Window::registerClass("NerithWindow", recordingProc));
    window = Window::create(WindowDesc{"NerithWindow", "Nerith", 320, 200, false});
    ASSERT_NE(window, nullptr);
    MessageQueue::clear();
    g_seen.clear();
  }
  void TearDown() override {
    // A test that closed the window leaves no main window, so destroy is called only when one is
    // left.
    if (Window::mainWindow()) Window::mainWindow()->destroy();
    MessageQueue::clear();
    Window::unregisterClass("NerithWindow");
  }
  // Takes and dispatches every waiting message; returns the ids taken.
  std::vector<uint32_t> pumpAll() {
    std::vector<uint32_t> ids;
    WindowMessage m;
    while (MessageQueue::peekMessage(m)) {
      ids.push_back(m.message);
      MessageQueue::dispatchMessage(m);
    }
    return ids;
  }
  Window* window = nullptr;
};

TEST_F(WindowTest, CreatesAnOpenGlWindowWithCaptionAndClientSize) {
  EXPECT_EQ(window->caption(), "Nerith");
  EXPECT_EQ(window->className(), "NerithWindow");
  ASSERT_NE(window->sdlWindow(), nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window->sdlWindow(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(window->clientWidth(), 320);
  EXPECT_TRUE(SDL_GetWindowFlags(window->sdlWindow()) & SDL_WINDOW_OPENGL);
  EXPECT_STREQ(SDL_GetWindowTitle(window->sdlWindow()), "Nerith");
  EXPECT_EQ(Window::mainWindow(), window);
}

// The fixture already registered NerithWindow, so registering it again fails; an unknown class and
// a 0 by 0 size both give no window.
TEST_F(WindowTest, RefusesUnknownClassAndEmptySize) {
  EXPECT_FALSE(Window::registerClass("NerithWindow", recordingProc)) << "a name is registered once";
  EXPECT_EQ(Window::create(WindowDesc{"NoSuchClass", "x", 64, 64, false}), nullptr);
  EXPECT_EQ(Window::create(WindowDesc{"NerithWindow", "x", 0, 0, false}), nullptr);
}

TEST_F(WindowTest, CloseDestroysWhileAliveThenQuitComesLast) {
  ASSERT_TRUE(InputInjector::key('A', true));
  ASSERT_TRUE(InputInjector::closeWindow());
  const std::vector<uint32_t> ids = pumpAll();
  // The key message is handed out before the close; WM_DESTROY runs inside the
  // close's dispatch, and WM_QUIT comes once nothing else waits.
  ASSERT_EQ(ids, (std::vector<uint32_t>{WM_KEYDOWN, WM_CLOSE, WM_QUIT}));
  // The procedure saw WM_KEYDOWN, WM_CLOSE and WM_DESTROY; WM_QUIT was taken by the pump but never
  // reached the procedure.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[1].message, WM_CLOSE);
  EXPECT_EQ(g_seen[2].message, WM_DESTROY);
  EXPECT_TRUE(g_windowAliveAtDestroy);
  EXPECT_EQ(Window::mainWindow(), nullptr);
  // The key is released and its message dropped so that 'A' is not left down for later tests.
  InputInjector::key('A', false);
  MessageQueue::clear();
}

// Each case injects one event, pumps, and compares every call the procedure got against the
// expected list, in order.
TEST_F(WindowTest, TranslatesInputIntoWindowsMessages) {
  struct Case {
    const char* name;
    bool (*inject)();
    std::vector<Seen> expected;
  };
  // Coordinates come packed by makeLong into lParam. A wheel step puts +120 or -120 into the high
  // word of wParam, with -120 written as 0xFF88. Text arrives as one WM_CHAR per character with
  // lParam 1, and a character past Latin-1 arrives as '?'. Releasing right shift reports the
  // neutral VK_SHIFT, with the top two lParam bits set as for a key-up and a repeat count of 1.
  const Case cases[] = {
      {"left down at (10,20)", [] { return InputInjector::mouseButton(0, true, 10, 20); },
       {{WM_LBUTTONDOWN, 0, makeLong(10, 20)}}},
      {"right up", [] { return InputInjector::mouseButton(1, false, 1, 2); }, {{WM_RBUTTONUP, 0, makeLong(1, 2)}}},
      {"middle down", [] { return InputInjector::mouseButton(2, true, 0, 0); }, {{WM_MBUTTONDOWN, 0, 0}}},
      {"wheel away", [] { return InputInjector::wheel(1); }, {{WM_MOUSEWHEEL, 120u << 16, 0}}},
      {"wheel towards", [] { return InputInjector::wheel(-1); }, {{WM_MOUSEWHEEL, 0xFF88u << 16, 0}}},
      {"focus gained", [] { return InputInjector::focus(true); }, {{WM_SETFOCUS, 0, 0}}},
      {"focus lost", [] { return InputInjector::focus(false); }, {{WM_KILLFOCUS, 0, 0}}},
      {"text: Latin-1 kept, beyond it '?'", [] { return InputInjector::text("a\xC3\xA9\xE2\x82\xAC"); },
       {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}, {WM_CHAR, '?', 1}}},
      {"return types a carriage return", [] { return InputInjector::key(VK_RETURN, true); },
       {{WM_KEYDOWN, VK_RETURN, 1}, {WM_CHAR, 0x0D, 1}}},
      {"right shift reports the neutral code", [] { return InputInjector::key(VK_RSHIFT, false); },
       {{WM_KEYUP, VK_SHIFT, static_cast<intptr_t>(0xC0000001u)}}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    ASSERT_TRUE(c.inject()) << c.name;
    pumpAll();
    ASSERT_EQ(g_seen.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(g_seen[i].message, c.expected[i].message) << c.name;
      EXPECT_EQ(g_seen[i].wParam, c.expected[i].wParam) << c.name;
      if (c.expected[i].message != WM_MOUSEWHEEL) {
        EXPECT_EQ(g_seen[i].lParam, c.expected[i].lParam) << c.name;
      }
    }
  }
  // highWordSigned reads the high 16 bits as signed, which turns 0xFF88 back into -120.
  EXPECT_EQ(highWordSigned(120u << 16), 120);
  EXPECT_EQ(highWordSigned(0xFF88u << 16), -120);
  // The Return case left the key down, so it is released and pumped here so that later tests start
  // with it up.
  InputInjector::key(VK_RETURN, false);
  pumpAll();
}

// isKeyDown turns true right after the injection, before any pump, so the key state follows each
// event as it is injected.
TEST_F(WindowTest, KeyStateChangesWhenTheEventArrivesNotWhenTaken) {
  EXPECT_FALSE(Keyboard::isKeyDown('W'));
  ASSERT_TRUE(InputInjector::key('W', true));
  EXPECT_TRUE(Keyboard::isKeyDown('W'));
  EXPECT_EQ(Keyboard::getAsyncKeyState('W') & 0x8000, 0x8000);
  ASSERT_TRUE(InputInjector::key(VK_LCONTROL, true));
  EXPECT_TRUE(Keyboard::isKeyDown(VK_CONTROL)) << "either side sets the neutral code";
  InputInjector::key('W', false);
  InputInjector::key(VK_LCONTROL, false);
  EXPECT_FALSE(Keyboard::isKeyDown('W'));
  EXPECT_FALSE(Keyboard::isKeyDown(VK_CONTROL));
  // The codes -1, 256 and 100000 answer false; the pump then drains the messages the injections
  // queued.
  for (int bad : {-1, 256, 100000}) EXPECT_FALSE(Keyboard::isKeyDown(bad)) << bad;
  pumpAll();
}

TEST_F(WindowTest, CursorFollowsMotionAndWarps) {
  ASSERT_TRUE(InputInjector::mouseMotion(30, 40));
  EXPECT_EQ(Cursor::getPos().x, 30);
  EXPECT_EQ(Cursor::getPos().y, 40);
  Cursor::setPos(640, 480);  // outside this small window: only the tracked point moves
  EXPECT_EQ(Cursor::getPos().x, 640);
  EXPECT_EQ(Cursor::getPos().y, 480);
  Cursor::show(false);
  EXPECT_FALSE(Cursor::isVisible());
  Cursor::show(true);
  EXPECT_TRUE(Cursor::isVisible());
  pumpAll();
}

TEST_F(WindowTest, MouseMovementAddsUpUntilTaken) {
  ASSERT_TRUE(InputInjector::mouseMotion(30, 40));
  // This take clears what the absolute move left behind, so the two relative moves below add up on
  // their own: 5 + 2 = 7 and -3 + 1 = -2.
  Cursor::takeMotion();
  ASSERT_TRUE(InputInjector::mouseMove(5, -3));
  ASSERT_TRUE(InputInjector::mouseMove(2, 1));
  const MouseMotion m = Cursor::takeMotion();
  EXPECT_EQ(m.dx, 7);
  EXPECT_EQ(m.dy, -2);
  // Taking resets the sum, so a second take straight after gives 0.
  EXPECT_EQ(Cursor::takeMotion().dx, 0);
  // The offscreen driver has no pointer to hold: asked, it says so, and the movement still counts.
  EXPECT_FALSE(Cursor::hold(true));
  // isHeld reports the request even though hold answered false.
  EXPECT_TRUE(Cursor::isHeld());
  ASSERT_TRUE(InputInjector::mouseMove(-4, 0));
  EXPECT_EQ(Cursor::takeMotion().dx, -4);
  EXPECT_FALSE(Cursor::hold(false));
  EXPECT_FALSE(Cursor::isHeld());
  pumpAll();
}

} // namespace

// Each code must map to a nonzero scancode and back to itself; 0 is the answer for no key, which
// the checks at the end rely on.
TEST(VirtualKeyTable, CoversTheKeysTheGameNames) {
  std::vector<int> codes = {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN,
                            VK_LSHIFT, VK_RCONTROL, VK_LMENU, VK_DELETE, VK_NUMPAD0, VK_OEM_3};
  for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int f = VK_F1; f <= VK_F12; ++f) codes.push_back(f);
  for (int vk : codes) {
    const int sc = VirtualKey::toScancode(vk);
    ASSERT_NE(sc, 0) << std::hex << vk;
    EXPECT_EQ(VirtualKey::fromScancode(sc), vk) << std::hex << vk;
  }
  EXPECT_EQ(VirtualKey::fromScancode(SDL_SCANCODE_3), 0x33);
  EXPECT_EQ(VirtualKey::fromScancode(SDL_SCANCODE_0), '0');
  // The neutral shift has no scancode of its own and goes out as the left one, which is why
  // VK_SHIFT is not in the round-trip list.
  EXPECT_EQ(VirtualKey::toScancode(VK_SHIFT), SDL_SCANCODE_LSHIFT);
  // The scancodes -5, 0 and 512, and the code 300 below, all map to 0.
  for (int bad : {-5, 0, 512}) EXPECT_EQ(VirtualKey::fromScancode(bad), 0);
  EXPECT_EQ(VirtualKey::toScancode(300), 0);
}

// Modes are read by index until enumerate answers false. Their areas must never shrink from one
// mode to the next, and an index past the end or -1 also answers false.
TEST(DisplayModesTest, ListsSmallestFirstAndEndsWithFalse) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::vector<DisplayMode> modes;
  DisplayMode m;
  for (int i = 0; DisplayModes::enumerate(i, m); ++i) modes.push_back(m);
  ASSERT_FALSE(modes.empty()) << "the offscreen driver still knows its desktop size";
  for (size_t i = 1; i < modes.size(); ++i)
    EXPECT_LE(modes[i - 1].width * modes[i - 1].height, modes[i].width * modes[i].height);
  for (const DisplayMode& d : modes) EXPECT_GT(d.width * d.height, 0);
  EXPECT_FALSE(DisplayModes::enumerate(static_cast<int>(modes.size()), m));
  EXPECT_FALSE(DisplayModes::enumerate(-1, m));
}

// With the offscreen driver, MessageBox counts as headless: show returns 1 and writes the caption,
// a colon, the text and a newline to stderr.
TEST(MessageBoxTest, HeadlessPrintsToStderrInsteadOfBlocking) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_TRUE(MessageBox::isHeadless());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox::show("Shader error", "techniques.fx(3): syntax error"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Shader error: techniques.fx(3): syntax error\n");
}
