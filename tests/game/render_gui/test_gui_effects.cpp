// GUI effects: quads, the one-shot life cycle, removal, the values every GUI
// draw shares, drawing on Mesa, and the prototypes with their "default" fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestGraphics.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/render/GUIEffectComp.h"
#include "game/render/GUIEffectFileHandler.h"
#include "game/render/GUIVideoComp.h"
#include "game/render/GUIParamCallback.h"
#include "game/render/GuiEffectLibrary.h"
#include "game/render/GuiManager.h"
#include "game/render/VideoPlayer.h"
#include "platform/d3d9/Texture.h"
#include "platform/effect/Effect.h"
#include "tests/platform/theoraplayer/VideoTestClips.h"

using guitest::GuiGraphics;

namespace {

/// Sets "tint" before the draw and counts its calls.
class TintCallback : public GUIParamCallback {
 public:
  // Stores the colour and counts calls, so a test can tell how many draws ran this callback.
  explicit TintCallback(const D3DXVECTOR4& c) : colour(c) {}
  void applyShaderParams(Effect& effect) override {
    effect.SetVector("tint", &colour);
    ++calls;
  }
  D3DXVECTOR4 colour;
  int calls = 0;
};

// A function-local static, so the plain function captureLog can serve as a log sink and still
// reach the stored lines.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}
// Keeps every line whatever its level; the broken-file test expects exactly one.
void captureLog(LogLevel, const char* text) { logged().push_back(text); }

// A millisecond clock that moves only when a test steps it.
uint32_t steppedMs = 0;
// Replaces the game timer's clock, so game_time depends only on steppedMs.
uint32_t steppedClock() { return steppedMs; }

class GuiEffectsTest : public ::testing::Test {
 protected:
  // The manager is shared across tests, so it starts empty. 32 x 16 matches the device most tests
  // create, which the pixel checks at x = 4 and x = 28 rely on.
  void SetUp() override {
    GuiManager::get().clear();
    Config::get().x_res = 32;
    Config::get().y_res = 16;
  }
  void TearDown() override {
    GuiManager::get().clear();
    // Returns the timer to its own clock, so a stepped clock does not carry over into later tests.
    GameTimer::get().setClock(nullptr);
  }
  /// One frame of the GUI: update, then draw; returns the draw calls it issued.
  uint64_t frame(GuiGraphics& g) {
    // Update runs before the draw count is read, so only calls issued by render are counted.
    GuiManager::get().update();
    const uint64_t before = g.device->drawCount();
    GuiManager::get().render();
    return g.device->drawCount() - before;
  }
};

}  // namespace

TEST_F(GuiEffectsTest, SetQuadMapsScreenCornersToDeviceCoordinatesInStripOrder) {
  struct Case {
    D3DXVECTOR2 lower, upper;
    float x0, y0, x1, y1;
  };
  // Screen fractions map to device coordinates as 2f - 1 on both axes: 0.25 gives -0.5, 0.75 gives
  // 0.5, 0.5 gives 0 and 1 gives 1.
  const Case cases[] = {
    {{0, 0}, {1, 1}, -1, -1, 1, 1},
    {{0.25f, 0.5f}, {0.75f, 1}, -0.5f, 0, 0.5f, 1},
  };
  for (const Case& c : cases) {
    GUIEffectComp e;
    e.setQuad("tech_tint", nullptr, c.lower, c.upper, 7);
    EXPECT_EQ(e.getTechnique(), "tech_tint");
    const GUIEffectComp::QuadVertex* q = e.getQuad();
    // Strip order: lower x and lower y first, then upper x, then lower x with upper y, then both
    // upper. z is 0, and u and v go from 0 to 1 in the same directions as x and y.
    const float expected[4][5] = {{c.x0, c.y0, 0, 0, 0}, {c.x1, c.y0, 0, 1, 0}, {c.x0, c.y1, 0, 0, 1},
                                  {c.x1, c.y1, 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
      const float got[5] = {q[i].x, q[i].y, q[i].z, q[i].u, q[i].v};
      for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(got[k], expected[i][k]) << "vertex " << i << " field " << k;
    }
  }
}

TEST_F(GuiEffectsTest, OneShotIsShownRetiresAndLeavesTheListOneFrameLaterDrawnUntilThen) {
  GuiGraphics g(32, 16);
  ASSERT_NE(g.effect, nullptr);
  TintCallback tint(D3DXVECTOR4(1, 0, 0, 1));
  GUIEffectComp steady;
  // Held by unique_ptr so the test can destroy it partway through and check that the manager keeps
  // no entry for it.
  auto flash = std::make_unique<GUIEffectComp>();
  steady.setQuad("tech_tint", nullptr, {0, 0}, {1, 1});
  flash->setQuad("tech_tint", nullptr, {0, 0}, {1, 1});
  flash->setName("flash");
  flash->setOneShot(true);
  flash->setParamCallback(&tint);
  steady.init();
  flash->init();
  ASSERT_EQ(GuiManager::get().getActive().count, 2u);

  // Frame 1 shows it, frame 2 retires it (still drawn), frame 3 no longer has it.
  EXPECT_EQ(frame(g), 2u);
  EXPECT_TRUE(flash->isShown());
  EXPECT_EQ(tint.calls, 1);
  EXPECT_EQ(frame(g), 2u);
  // After frame 2 the flash waits in the pending list, and its callback pointer has been cleared.
  EXPECT_EQ(GuiManager::get().getPending().count, 1u);
  EXPECT_EQ(flash->getParamCallback(), nullptr);
  EXPECT_EQ(frame(g), 1u);
  EXPECT_EQ(GuiManager::get().getActive().count, 1u);
  EXPECT_EQ(GuiManager::get().getPending().count, 0u);
  // After frame 3 the flash is filed among the retired effects under the name "flash", and only
  // the steady quad is drawn, as frame 4 repeats.
  ASSERT_NE(GuiManager::get().getRetired("flash"), nullptr);
  EXPECT_EQ(GuiManager::get().getRetired("flash")->count, 1u);
  EXPECT_EQ(frame(g), 1u);

  // Rearmed and back in the list it shows once more; freed, it leaves no pointer behind.
  flash->rearm();
  // rearm resets the shown state and init lists the flash again, so the next frame draws both
  // quads.
  flash->init();
  EXPECT_EQ(frame(g), 2u);
  flash.reset();
  // Destroying the component also takes it out of the retired list under its name.
  EXPECT_EQ(GuiManager::get().getRetired("flash")->count, 0u);
  EXPECT_EQ(GuiManager::get().getActive().count, 1u);
  EXPECT_EQ(frame(g), 1u);
}

TEST_F(GuiEffectsTest, MarkingTheSecondForRemovalLeavesTheFirstDrawn) {
  GuiGraphics g(32, 16);
  ASSERT_NE(g.effect, nullptr);
  TintCallback red(D3DXVECTOR4(1, 0, 0, 1)), green(D3DXVECTOR4(0, 1, 0, 1));
  GUIEffectComp left, right;
  left.setQuad("tech_tint", nullptr, {0, 0}, {0.5f, 1});
  right.setQuad("tech_tint", nullptr, {0.5f, 0}, {1, 1});
  left.setParamCallback(&red);
  right.setParamCallback(&green);
  left.init();
  right.init();
  // Back buffer pixels (4, 8) and (28, 8) fall in the left and right halves of the 32 x 16 target.
  Surface* back = g.backBuffer();

  // Cleared to opaque black before each frame, so an undrawn half reads 0xFF000000.
  g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  frame(g);
  EXPECT_EQ(gfxtest::argbAt(back, 4, 8), 0xFFFF0000u);
  EXPECT_EQ(gfxtest::argbAt(back, 28, 8), 0xFF00FF00u);

  right.markForRemoval();
  EXPECT_FALSE(right.isMarkedForRemoval());
  g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  frame(g);
  EXPECT_EQ(gfxtest::argbAt(back, 4, 8), 0xFFFF0000u);
  // In the frame after the marking, the right half is no longer drawn and stays black.
  EXPECT_EQ(gfxtest::argbAt(back, 28, 8), 0xFF000000u);
  // An inactive component stays listed but is neither updated nor drawn.
  left.deactivate();
  left.rearm();
  EXPECT_EQ(frame(g), 0u);
  EXPECT_FALSE(left.isShown());
}

TEST_F(GuiEffectsTest, RenderSetsTheSharedScreenValuesFromTheConfiguration) {
  GuiGraphics g(32, 16);
  ASSERT_NE(g.effect, nullptr);
  // These values come from Config, not from the 32 x 16 device: 1 / 1280 and 1 / 720, with the
  // half-pixel correction 0.5 / 1280 and 0.5 / 720.
  Config::get().x_res = 1280;
  Config::get().y_res = 720;
  GameTimer::get().setClock(&steppedClock);
  steppedMs = 41000;
  GUIEffectComp e;
  e.init();
  frame(g);
  float inv[2] = {}, offset[2] = {}, time = -1;
  // Reads back what the GUI render stored in the shared effect during the frame.
  ASSERT_EQ(g.effect->GetValue("inv_screen_resolution", inv, sizeof inv), D3D_OK);
  ASSERT_EQ(g.effect->GetValue("correction_offset_dx9", offset, sizeof offset), D3D_OK);
  ASSERT_EQ(g.effect->GetFloat("game_time", &time), D3D_OK);
  EXPECT_FLOAT_EQ(inv[0], 1.0f / 1280);
  EXPECT_FLOAT_EQ(inv[1], 1.0f / 720);
  EXPECT_FLOAT_EQ(offset[0], 0.5f / 1280);
  EXPECT_FLOAT_EQ(offset[1], 0.5f / 720);
  EXPECT_FLOAT_EQ(time, 42.0f);  // the timer's seconds: the clock's plus one
  steppedMs = 43500;               // each draw reads the clock anew
  frame(g);
  ASSERT_EQ(g.effect->GetFloat("game_time", &time), D3D_OK);
  EXPECT_FLOAT_EQ(time, 44.5f);
}

TEST_F(GuiEffectsTest, ShippedPrototypesLoadWithTheDefaultStandingInForMissingFiles) {
  GuiEffectLibrary& lib = GuiEffectLibrary::get();
  lib.clear();
  // Loads the shipped prototypes from the default folder; a "default" entry using tech_image2d
  // must be among them.
  lib.load();
  ASSERT_NE(lib.getPrototype("default"), nullptr);
  EXPECT_EQ(lib.getPrototype("default")->getName(), "default");
  EXPECT_EQ(lib.getPrototype("default")->getTechnique(), "tech_image2d");

  struct Case {
    const char* name;
    bool usePrototype;
    const char* expectedName;
    bool expectedResult;
  };
  // With a prototype, default is copied and the call returns true. An unknown name returns true
  // and keeps the name asked for, whether or not prototypes are used. Loading default from its
  // file returns false but still names it default.
  const Case cases[] = {
    {"default", true, "default", true},       // prototype copy
    {"no_such_effect", true, "no_such_effect", true},  // no prototype, no file: default.xml, requested name
    {"no_such_effect", false, "no_such_effect", true},
    {"default", false, "default", false},     // its own file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.usePrototype ? " with prototype" : " from file"));
    Entity owner;
    auto* e = new GUIEffectComp();
    owner.addComponent(e);
    EXPECT_EQ(lib.fillEffect(*e, c.name, c.usePrototype), c.expectedResult);
    EXPECT_EQ(e->getName(), c.expectedName);
    EXPECT_EQ(e->getOwner(), &owner);  // a prototype copy keeps the component on its entity
  }
  lib.clear();
}

TEST_F(GuiEffectsTest, BrokenOrNamelessFilesGiveUsableEffectsAndAClearError) {
  GuiEffectLibrary& lib = GuiEffectLibrary::get();
  lib.clear();
  logged().clear();
  // The previous sink is restored straight after loading, so only messages from this load are
  // captured.
  const Log::Sink previous = Log::setSink(captureLog);
  // The fixture folder yields four prototypes keyed by file name. Each effect's name comes from
  // the file contents, or from the requested name when the file is broken.
  lib.load("tests/data/gui/effects/");
  Log::setSink(previous);

  struct Case {
    const char* prototype;
    const char* expectedName;
  };
  const Case cases[] = {
    {"broken", "broken"},          // not well-formed: reported, named as asked
    {"unnamed", "noname_in_xml"},  // "properties" without "name"
    {"glow", "glow_red"},          // the name comes from the file, not the file name
    {"default", "fixture_default"},
  };
  ASSERT_EQ(lib.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_NE(lib.getPrototype(c.prototype), nullptr) << c.prototype;
    EXPECT_EQ(lib.getPrototype(c.prototype)->getName(), c.expectedName) << c.prototype;
  }
  // Only the broken file is reported, by its full path; the nameless one loads without a logged
  // message.
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_NE(logged()[0].find("tests/data/gui/effects/broken.xml"), std::string::npos) << logged()[0];

  // The writer writes what the reader reads back.
  GUIEffectComp written, read;
  // The ampersand and angle brackets must be escaped in XML, so reading the name back unchanged
  // shows that writer and reader agree.
  written.setName("fade & <glow>");
  GUIEffectFileHandler writer;
  writer.setTarget(&written);
  // The process id keeps the temporary file name apart from other runs.
  const std::string path = "/tmp/nerith_gui_effect_" + std::to_string(::getpid()) + ".xml";
  writer.save(path);
  GUIEffectFileHandler reader;
  ASSERT_TRUE(reader.loadInto(path, &read));
  EXPECT_EQ(read.getName(), "fade & <glow>");
  std::remove(path.c_str());
  lib.clear();
}

TEST_F(GuiEffectsTest, TheCreditsEntityPlaysTheShippedClipFullScreen) {
  // Skips instead of failing when the clip has not been built.
  if (!std::ifstream("data/videos/creditos.ogv").is_open())
    GTEST_SKIP() << "data/videos/creditos.ogv is made by the build's sample_videos target";
  GuiGraphics g(64, 36);
  ASSERT_NE(g.effect, nullptr);
  Config::get().x_res = 64;
  Config::get().y_res = 36;
  Entity credits;
  credits.setName("creditos");
  auto* comp = new GUIVideoComp();
  credits.addComponent(comp);
  comp->init();
  comp->playVideo();
  Video* video = comp->getVideo();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->getPath(), "data/videos/creditos.ogv");
  D3DSURFACE_DESC desc{};
  static_cast<Texture*>(video->getTexture())->GetLevelDesc(0, &desc);
  // The video texture is 640 x 360, whatever the 64 x 36 screen size.
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 360u);
  // Polls with a zero time step until frame number 0 is on show, so the draw below has content.
  ASSERT_TRUE(videotest::waitFor([&] {
    VideoPlayer::instance().update(0.0f);
    return video->getShownFrameNumber() == 0;
  }));
  g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  frame(g);
  // Colour bars cover the screen above the frame counter: no row is left black.
  Surface* back = g.backBuffer();
  int blackRows = 0;
  // Samples every third row from 0 to 33 at x = 8 and x = 32; a row counts as black only when both
  // samples are black.
  for (int y = 0; y < 34; y += 3)
    if ((gfxtest::argbAt(back, 32, y) & 0xFFFFFF) == 0 && (gfxtest::argbAt(back, 8, y) & 0xFFFFFF) == 0) ++blackRows;
  EXPECT_EQ(blackRows, 0);
  // Clears the player singleton so the video does not outlive this test.
  VideoPlayer::instance().clear();
}
