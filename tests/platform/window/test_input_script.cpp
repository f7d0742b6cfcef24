// Input scripts: the line format, its errors by file and line, and the events
// reaching the key state and the message pump at their frames.
#include "platform/window/InputScript.h"
#include "platform/window/Keyboard.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKey.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Message ids in the order recordingProc receives them; the injection test empties it before the
// script runs and then counts ids in it.
std::vector<uint32_t> g_messages;

intptr_t recordingProc(Window& w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  g_messages.push_back(msg);
  return w.defWindowProc(msg, wParam, lParam);
}

// The text mixes a CRLF ending, leading blanks, a trailing # comment, frames out of order and the
// two-word name Left Ctrl; events must come back sorted by frame.
TEST(InputScriptTest, ReadsFramesNamesAndActionsInFrameOrder) {
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.parse("12 Return down # start\r\n3 space down\n  14 Return up\n3 mouse1 down\n4 mouse3 up\n"
                      "5 Escape down\n6 W up\n7 Tab down\n8 mouse2 down\n9 Left Ctrl down\n",
                      "s.txt", &error))
      << error;
  struct Expected {
    long frame;
    int key;
    int button;
    bool down;
  };
  // Keys carry button -1 and mouse events carry key 0, with mouse1..mouse3 becoming buttons 0..2.
  // At frame 3, space stays ahead of mouse1 as in the text, so equal frames keep file order.
  const Expected expected[] = {
      {3, VK_SPACE, -1, true}, {3, 0, 0, true},  {4, 0, 2, false},   {5, VK_ESCAPE, -1, true},
      {6, 'W', -1, false},     {7, VK_TAB, -1, true}, {8, 0, 1, true}, {9, VK_LCONTROL, -1, true},
      {12, VK_RETURN, -1, true}, {14, VK_RETURN, -1, false}};
  ASSERT_EQ(s.events().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.events()[i].frame, expected[i].frame);
    EXPECT_EQ(s.events()[i].key, expected[i].key);
    EXPECT_EQ(s.events()[i].mouseButton, expected[i].button);
    EXPECT_EQ(s.events()[i].down, expected[i].down);
  }
}

TEST(InputScriptTest, AWrongLineIsNamedAndLeavesNoScript) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 Space down\n2 Space\n", "f:2: expected \"<frame> <key-or-button> down|up\""},
      {"x Space down\n", "f:1: \"x\" is not a frame number"},
      {"-1 Space down\n", "f:1: \"-1\" is not a frame number"},
      {"+1 Space down\n", "f:1: \"+1\" is not a frame number"},
      {"1.5 Space down\n", "f:1: \"1.5\" is not a frame number"},
      {"99999999999999999999 Space down\n", "f:1: \"99999999999999999999\" is not a frame number"},
      {"1 Space pressed\n", "f:1: \"pressed\" is neither down nor up"},
      {"# ok\n1 Spcae down\n", "f:2: \"Spcae\" is not a key the game knows, nor mouse1..mouse3"},
      {"1 mouse4 down\n", "f:1: \"mouse4\" is not a key the game knows, nor mouse1..mouse3"},
      {"1 mouse0 down\n", "f:1: \"mouse0\" is not a key the game knows, nor mouse1..mouse3"},
      {"1 Space down now\n", "f:1: \"now\" is neither down nor up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InputScript s;
    // A good script is parsed first, so the failing parse must also drop the events already held,
    // not only refuse the new ones; a null error pointer is accepted.
    ASSERT_TRUE(s.parse("0 W down\n", "f", nullptr));
    std::string error;
    EXPECT_FALSE(s.parse(c.text, "f", &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(s.events().empty());
  }
  InputScript s;
  std::string error;
  // A path that cannot be opened is reported as the path followed by "cannot be read".
  EXPECT_FALSE(s.load("/nonexistent/input.txt", &error));
  EXPECT_EQ(error, "/nonexistent/input.txt: cannot be read");
}

TEST(InputScriptTest, InjectsEachFrameOnceIntoKeysAndMessages) {
  // The last argument 0 keeps a video driver that the environment already names.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_TRUE(Window::registerClass("NerithWindow", recordingProc));
  Window* window = Window::create(WindowDesc{"NerithWindow", "Nerith", 320, 200, false});
  ASSERT_NE(window, nullptr);
  // Queue and record are emptied after creation, so only messages that come from the script are
  // counted.
  MessageQueue::clear();
  g_messages.clear();

  const std::string path = ::testing::TempDir() + "input_script.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("2 W down\n2 mouse2 down\n5 W up\n5 mouse2 up\n", f);
  std::fclose(f);
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.load(path, &error)) << error;

  auto pump = [] {
    WindowMessage m;
    while (MessageQueue::peekMessage(m)) MessageQueue::dispatchMessage(m);
  };
  // Nothing is due at frame 1, so neither the key state nor the procedure sees anything.
  s.injectUpTo(1);
  pump();
  EXPECT_FALSE(Keyboard::isKeyDown('W'));
  EXPECT_TRUE(g_messages.empty());
  // Frame 2 brings W down and mouse2 down; mouse2 is button 1, which arrives as WM_RBUTTONDOWN.
  s.injectUpTo(2);
  pump();
  EXPECT_TRUE(Keyboard::isKeyDown('W'));
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), uint32_t(WM_RBUTTONDOWN)), 1);
  s.injectUpTo(2);  // a frame's events go once
  s.injectUpTo(4);
  pump();
  // A single WM_KEYDOWN after injecting up to frame 2 twice shows that the second call replayed
  // nothing.
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), uint32_t(WM_KEYDOWN)), 1);
  s.injectUpTo(7);  // frames passed over still play, in order
  pump();
  EXPECT_FALSE(Keyboard::isKeyDown('W'));
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), uint32_t(WM_RBUTTONUP)), 1);

  // Everything is torn down so that another test can register "NerithWindow" again, since a class
  // name registers only once.
  std::remove(path.c_str());
  window->destroy();
  MessageQueue::clear();
  Window::unregisterClass("NerithWindow");
}

}  // namespace
