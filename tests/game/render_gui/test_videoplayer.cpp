// The video player over the Theora kit: files found by extension order, misses
// not cached, frames copied into a texture that draws texel for texel, loops,
// removal, clear, and the GUI video component that shows a video full screen.
// Runs in a temporary folder holding its own data/videos/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestGraphics.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/render/GUIVideoComp.h"
#include "game/render/GuiManager.h"
#include "game/render/VideoPlayer.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoManager.h"
#include "tests/platform/theoraplayer/VideoTestClips.h"

using guitest::GuiGraphics;
using videotest::makeClip;
using videotest::tempFolder;
using videotest::waitFor;

namespace {

constexpr float kFrameTime = 1.0f / 25.0f;
constexpr int kW = 64, kH = 48, kFrames = 5, kStep = 8;
// Lossy coding of flat areas plus the two colour conversions (as the kit's own tests).
constexpr int kTolerance = 16;

class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(tempFolder() / "data/videos");
    ASSERT_EQ(::chdir(tempFolder().c_str()), 0);
  }
  void SetUp() override {
    VideoPlayer::instance().clear();
    GuiManager::get().clear();
    std::filesystem::remove_all("data/videos");
    std::filesystem::create_directories("data/videos");
  }
  void TearDown() override {
    VideoPlayer::instance().clear();
    GuiManager::get().clear();
  }
  static void clip(const std::string& file, int frames = kFrames) {
    makeClip("data/videos/" + file, kW, kH, frames, kStep);
  }
  static void garbage(const std::string& file) {
    videotest::writeFile("data/videos/" + file, std::vector<char>(4096, 'x'));
  }
  /// Updates the player without moving its clock until video shows frame number n of loop iteration.
  static bool showFrame(Video* video, long n, unsigned iteration) {
    return waitFor([&] {
      VideoPlayer::instance().update(0.0f);
      return video->getShownFrameNumber() == n && video->getShownIteration() == iteration;
    });
  }
  /// The texture's bytes as last uploaded.
  static std::vector<unsigned char> textureBytes(Video* video) {
    std::vector<unsigned char> bytes(size_t(kW) * kH * 4);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(video->getTexture()->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < kH; ++y)
      std::memcpy(bytes.data() + size_t(y) * kW * 4, static_cast<unsigned char*>(lr.pBits) + y * lr.Pitch, kW * 4);
    video->getTexture()->UnlockRect(0);
    return bytes;
  }
};

}  // namespace

TEST_F(VideoPlayerTest, FindsFilesInExtensionOrderAndNeverKeepsAMiss) {
  GuiGraphics g(16, 16);
  struct Case {
    const char* name;
    std::vector<std::string> good, bad;
    const char* expectedPath;
  };
  const Case cases[] = {
    {"only_ogg", {".ogg"}, {}, "data/videos/only_ogg.ogg"},
    {"both", {".ogg", ".ogv"}, {}, "data/videos/both.ogv"},
    {"only_mkv", {".mkv"}, {}, "data/videos/only_mkv.mkv"},
    // A file the kit cannot play gives no video; the next extension is tried.
    {"bad_first", {".ogg"}, {".ogv"}, "data/videos/bad_first.ogg"},
    {"bad_only", {}, {".ogv"}, nullptr},
    {"missing", {}, {}, nullptr},
  };
  VideoPlayer& player = VideoPlayer::instance();
  player.init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& ext : c.good) clip(c.name + ext, 2);
    for (const std::string& ext : c.bad) garbage(c.name + ext);
    const size_t before = player.getNumVideos();
    Video* video = player.get(c.name);
    if (!c.expectedPath) {
      EXPECT_EQ(video, nullptr);
      EXPECT_EQ(player.getNumVideos(), before);
      continue;
    }
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getPath(), c.expectedPath);
    EXPECT_TRUE(video->isLoaded());
    EXPECT_EQ(video->getOwner(), &player);
    EXPECT_EQ(player.get(c.name), video);
    EXPECT_EQ(player.getNumVideos(), before + 1);
  }
  // The miss was not remembered: once the file exists the same name loads.
  clip("missing.ogv", 2);
  EXPECT_NE(player.get("missing"), nullptr);
}

// A file that does not play is named once with what is wrong and what stands in, however
// often it is asked for; "no video" is said only when no file of the name is there.
TEST_F(VideoPlayerTest, DamagedFileIsNamedOnceWithWhatIsWrong) {
  GuiGraphics g(16, 16);
  static std::vector<std::string> errors;
  errors.clear();
  Log::resetOnce();
  Log::setSink([](LogLevel level, const char* text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  garbage("bad_first.ogv");
  clip("bad_first.ogg", 2);
  garbage("bad_only.ogv");
  VideoPlayer& player = VideoPlayer::instance();
  for (int i = 0; i < 2; ++i) {
    player.removeVideo("bad_first");
    EXPECT_NE(player.get("bad_first"), nullptr);
    EXPECT_EQ(player.get("bad_only"), nullptr);
    EXPECT_EQ(player.get("missing"), nullptr);
  }
  Log::setSink(nullptr);
  Log::resetOnce();
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "video data/videos/bad_first.ogv: not an Ogg file; data/videos/bad_first.ogg stands in",
                        "video data/videos/bad_only.ogv: not an Ogg file; nothing is shown in its place",
                        "no video data/videos/missing (.ogv, .ogg, .f4v, .mkv)"}));
}

TEST_F(VideoPlayerTest, FramesReachTheTextureAndDrawTexelForTexelThenLoop) {
  GuiGraphics g(kW, kH);
  ASSERT_NE(g.effect, nullptr);
  Config::get().x_res = kW;
  Config::get().y_res = kH;
  clip("intro.ogv");
  Entity owner;
  owner.setName("intro");
  auto* comp = new GUIVideoComp();
  owner.addComponent(comp);
  comp->init();
  EXPECT_FALSE(comp->isActive());
  comp->play();
  ASSERT_TRUE(comp->isActive());
  Video* video = comp->getVideo();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video, VideoPlayer::instance().get("intro"));

  const ColourBarsPattern pattern(kW, kH, kStep);
  Surface* back = g.backBuffer();
  // Two passes over the clip: the second proves the loop.
  for (int k = 0; k < 2 * kFrames; ++k) {
    SCOPED_TRACE("shown frame " + std::to_string(k));
    ASSERT_TRUE(showFrame(video, k % kFrames, unsigned(k / kFrames)));
    EXPECT_FALSE(video->isDone());
    GuiManager::get().update();
    EXPECT_EQ(comp->getTexture(), video->getTexture());
    g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    GuiManager::get().render();

    const std::vector<unsigned char> texels = textureBytes(video);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    int worstToPattern = 0, differingPixels = 0;
    for (int y = 0; y < kH; ++y) {
      const unsigned char* row = static_cast<const unsigned char*>(lr.pBits) + y * lr.Pitch;
      if (std::memcmp(row, texels.data() + size_t(y) * kW * 4, kW * 4) != 0) ++differingPixels;
      for (int x = 0; x < kW; ++x) {
        if (!pattern.isFlat(k % kFrames, x, y, 5)) continue;
        const unsigned c = pattern.colourAt(k % kFrames, x, y);
        const int expected[3] = {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
        for (int i = 0; i < 3; ++i) worstToPattern = std::max(worstToPattern, std::abs(row[x * 4 + i] - expected[i]));
      }
    }
    back->UnlockRect();
    EXPECT_EQ(differingPixels, 0) << "rows of the screen that differ from the uploaded frame";
    EXPECT_LE(worstToPattern, kTolerance);
    VideoPlayer::instance().update(kFrameTime);
  }

  // A disabled video keeps its last frame however far the clock runs.
  const long last = video->getShownFrameNumber();
  const std::vector<unsigned char> kept = textureBytes(video);
  video->setEnabled(false);
  for (int i = 0; i < 4; ++i) VideoPlayer::instance().update(kFrameTime);
  EXPECT_EQ(video->getShownFrameNumber(), last);
  EXPECT_EQ(textureBytes(video), kept);
}

TEST_F(VideoPlayerTest, AFinishedVideoLeavesTheScreenAndThePlayerInTheSameUpdate) {
  GuiGraphics g(16, 16);
  clip("short.ogv", 2);
  clip("other.ogv", 2);
  Entity owner;
  owner.setName("short");
  auto* comp = new GUIVideoComp();
  owner.addComponent(comp);
  comp->init();
  comp->playVideo();
  Video* video = comp->getVideo();
  ASSERT_NE(video, nullptr);
  ASSERT_NE(VideoPlayer::instance().get("other"), nullptr);
  // Listed after the video, it takes the video's slot when the video leaves during the update.
  GUIEffectComp after;
  after.init();
  video->getClip()->setAutoRestart(false);
  ASSERT_TRUE(waitFor([&] {
    VideoPlayer::instance().update(kFrameTime);
    return video->isDone();
  }));
  GuiManager::get().update();
  EXPECT_EQ(comp->getVideo(), nullptr);
  EXPECT_TRUE(after.isShown());
  EXPECT_EQ(GuiManager::get().getActive().count, 1u);
  EXPECT_EQ(VideoPlayer::instance().getNumVideos(), 1u);
  EXPECT_NE(VideoPlayer::instance().get("other"), nullptr);
  after.markForRemoval();

  // Played again it is loaded afresh and back on screen; stopping takes it off both.
  comp->play();
  ASSERT_NE(comp->getVideo(), nullptr);
  EXPECT_EQ(GuiManager::get().getActive().count, 1u);
  comp->stopVideo();
  EXPECT_EQ(comp->getVideo(), nullptr);
  EXPECT_EQ(GuiManager::get().getActive().count, 0u);
  EXPECT_EQ(VideoPlayer::instance().getNumVideos(), 1u);
}

TEST_F(VideoPlayerTest, RemovalAndClearLeaveOneKitAndNoVideoBehindAnyHolder) {
  GuiGraphics g(16, 16);
  for (const char* name : {"a", "b", "c"}) clip(std::string(name) + ".ogv", 2);
  VideoPlayer& player = VideoPlayer::instance();
  Video* a = player.get("a");
  Video* b = player.get("b");
  Video* c = player.get("c");
  ASSERT_TRUE(a && b && c);

  // By object: the entry holding it goes, even with others sorted before it.
  player.removeVideo(c);
  EXPECT_EQ(player.getNumVideos(), 2u);
  EXPECT_TRUE(player.holds(a, a->getId()));
  EXPECT_TRUE(player.holds(b, b->getId()));
  player.removeVideo("no_such_video");
  player.removeVideo(static_cast<Video*>(nullptr));
  EXPECT_EQ(player.getNumVideos(), 2u);

  // A component showing a video that the player clears forgets it at its next update.
  Entity owner;
  owner.setName("a");
  auto* comp = new GUIVideoComp();
  owner.addComponent(comp);
  comp->init();
  comp->play();
  ASSERT_EQ(comp->getVideo(), a);
  player.clear();
  EXPECT_FALSE(player.isCreated());
  EXPECT_EQ(player.getNumVideos(), 0u);
  EXPECT_EQ(TheoraVideoManager::getLiveWorkerThreadCount(), 0);
  GuiManager::get().update();
  EXPECT_EQ(comp->getVideo(), nullptr);
  EXPECT_EQ(GuiManager::get().getActive().count, 0u);

  player.init();
  player.init();
  EXPECT_EQ(TheoraVideoManager::getLiveWorkerThreadCount(), 1);
  ASSERT_NE(player.getManager(), nullptr);
  EXPECT_EQ(player.getManager()->getNumWorkerThreads(), 1);

  // Without any file the component stays dark instead of following a null video.
  Entity nobody;
  nobody.setName("no_video_here");
  auto* dark = new GUIVideoComp();
  nobody.addComponent(dark);
  dark->init();
  dark->play();
  EXPECT_FALSE(dark->isActive());
  EXPECT_EQ(dark->getVideo(), nullptr);
  EXPECT_EQ(player.getNumVideos(), 0u);
}
