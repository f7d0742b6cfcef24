// Menu records drawn on Mesa while the same names are loaded again: loading a video that is
// on screen restarts it (the player deletes the old one), and no record may keep that one.
#include <fstream>
#include <string>

#include "game/core/Config.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/render/MenuTextureManager.h"
#include "game/render/VideoPlayer.h"
#include "tests/game/menu/MenuFixture.h"
#include "tests/game/particles/ParticleTestClock.h"
#include "tests/game/render_gui/GuiTestGraphics.h"

namespace {

class MenuVideosTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    MenuController& c = MenuController::get();
    MenuResource credits;  // as the screens file defines it
    credits.name = credits.alias = "creditos";
    credits.type = 1;
    c.definitions = {credits};
    c.initialized = true;  // drawn without the script's init
    Config::get().x_res = 64;
    Config::get().y_res = 36;
    ptest::install();
    ParticleGroupLibrary::get().setFolder("tests/data/particles/");
    ParticleSystemManager::get().init();
  }
  void TearDown() override {
    ParticleSystemManager::get().clear();
    ParticleGroupLibrary::get().setFolder("data/particles/");
    MenuFixture::TearDown();
  }
};

TEST_F(MenuVideosTest, LoadingAgainLeavesNoRecordOnADeletedVideo) {
  if (!std::ifstream("data/videos/creditos.ogv").is_open())
    GTEST_SKIP() << "data/videos/creditos.ogv is made by the build's sample_videos target";
  guitest::GuiGraphics g(64, 36);
  ASSERT_NE(g.effect, nullptr);
  // The videos' and pictures' textures go before the device.
  struct ReleaseBeforeTheDevice {
    ~ReleaseBeforeTheDevice() {
      MenuController::get().clearLoadedResources();
      VideoPlayer::instance().clear();
      MenuTextureManager::get().releaseAll();
    }
  } release;
  MenuController& c = MenuController::get();
  VideoPlayer& player = VideoPlayer::instance();

  using Load = void (*)(MenuController&, const char*);
  struct Loader {
    const char* what;
    Load load;
    const char* name;
  };
  const Loader loaders[] = {
      {"loadVideoByName", [](MenuController& m, const char* n) { m.loadVideoByName(n); }, "creditos"},
      {"loadResourceByName", [](MenuController& m, const char* n) { m.loadResourceByName(n); }, "creditos"},
      // The definition's video type stands over a texture load.
      {"loadTextureByName", [](MenuController& m, const char* n) { m.loadTextureByName(n); }, "creditos"},
      {"loadTextureByName", [](MenuController& m, const char* n) { m.loadTextureByName(n); }, "logo"},
      {"loadParticleByName", [](MenuController& m, const char* n) { m.loadParticleByName(n); }, "Checkpoint"},
      {"loadParticleByName", [](MenuController& m, const char* n) { m.loadParticleByName(n); }, "creditos"},
  };
  // Draws every record (a deleted video would be read here: the sanitized suite sees it),
  // then each video record must show the one video the player holds under its name.
  auto drawAndCheck = [&](const std::string& when) {
    c.render();
    for (const MenuResource& r : c.loaded) {
      if (r.type != 1) continue;
      EXPECT_NE(r.video, nullptr) << when;
      EXPECT_EQ(r.video, player.find(r.name)) << when;
    }
  };
  for (const Loader& first : loaders) {
    for (const Loader& second : loaders) {
      const std::string what = std::string(first.what) + "(" + first.name + ") then " + second.what + "(" +
                               second.name + ")";
      first.load(c, first.name);
      drawAndCheck(what + ", the first");
      second.load(c, second.name);
      drawAndCheck(what);
      EXPECT_EQ(c.getNumLoadedResources(), 2) << what;
      EXPECT_LE(player.getNumVideos(), 1u) << what;
      c.clearLoadedResources();
      second.load(c, second.name);
      drawAndCheck(what + ", the second after a clear");
      c.clearLoadedResources();
    }
  }

  // A scene change clears the player: the record draws nothing, and when the name is loaded
  // again both records show the new video.
  c.loadVideoByName("creditos");
  player.clear();
  c.render();
  EXPECT_EQ(c.loaded.back().video, nullptr);
  c.loadVideoByName("creditos");
  drawAndCheck("loaded again after the player's clear");
  EXPECT_EQ(c.loaded.front().video, c.loaded.back().video);
}

}  // namespace
