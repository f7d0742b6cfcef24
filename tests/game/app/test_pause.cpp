// The pause screen over the sample level, played in-process on the stepped clock with Escape
// through the menu as a player pauses and resumes: while paused nothing of the level goes on
// (the player's place, the level's time, a fall, the fan's arm, the combat prompt's hold, a
// script's wait), two frames drawn ten seconds apart are the same picture, and on the resume
// each thing goes on with what was left of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/animation/AnimationManager.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/LogicParams.h"
#include "game/core/SceneManager.h"
#include "game/logic/LogicManager.h"
#include "game/menu/MenuController.h"
#include "game/sound/SoundManager.h"
#include "platform/window/InputInjector.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;  // about the player's run, units per second
constexpr int kPausedFrames = 300;  // ten seconds at the stepped clock's 30 frames a second

class Pause : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startPlayedLevel());
    // The menu's key interval on the stepped clock too.
    MenuController::get().timer = GameTimer::get();
    // The menu outlives the test, its last key's time with it; this test's clock starts anew.
    MenuController::get().lastKeyTime = 0.0f;
    MenuController::get().lastUpdateTime = 0.0f;
    // The menu starts with the title: the level entered from there, as "Start" enters it.
    SceneManager::get().changeScene(0);
    ASSERT_NO_FATAL_FAILURE(enterFromTitle());
    EventDispatcher& events = EventDispatcher::get();
    events.subscribe(EventNames::PLAYER_DEAD, [this](Event&) { heard.push_back("dead"); }, listenerKey(this));
    events.subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event&) { heard.push_back("respawn"); },
                     listenerKey(this));
    // Let the opening flight end and the menu show its in-game screen.
    ASSERT_TRUE(runUntil([] { return MenuController::get().screenName == "ingame"; }, 60));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::PLAYER_DEAD, listenerKey(this));
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    LogicParams::get().unregisterParam("pauseTestWaitedOut", &waitedOut);
    platform::InputInjector::key(platform::VK_ESCAPE, false);
    GameTimer::get().timeScale = 1.0f;
    endLevel();
    MenuController::get().timer = GameTimer();
  }

  // The title, once it has come, then the level anew, its player found.
  void enterFromTitle() {
    SceneManager& scenes = SceneManager::get();
    ASSERT_TRUE(runUntil([&] { return scenes.getCurrentIndex() == 0; }, 90)) << "not at the title";
    frames(30);
    scenes.changeScene(1);
    ASSERT_TRUE(runUntil([&] { return scenes.getCurrentIndex() == 1; }, 30));
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
  }

  // Escape pressed for one frame and let go in the next, as a player taps it.
  void tapEscape() {
    platform::InputInjector::key(platform::VK_ESCAPE, true);
    frame();
    platform::InputInjector::key(platform::VK_ESCAPE, false);
    frame();
  }

  // The level's frame drawn into the back buffer and read back.
  std::vector<uint32_t> drawnPixels() {
    std::vector<uint32_t> out;
    lockRenderMutex();
    adapter.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    if (adapter.beginScene()) {
      hooks.levelRender();
      adapter.endScene();
    }
    Surface* back = nullptr;
    if (SUCCEEDED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) && back != nullptr) {
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) out.push_back(gfxtest::argbAt(back, x, y));
      back->Release();
    }
    unlockRenderMutex();
    return out;
  }

  // Escape pauses; ten seconds of frames pass with the pause screen up, in which the player's
  // place, the level's time and `still` (what the case watches) stay as they were, nothing is
  // heard of a death or a respawn, and (when asked) two frames drawn nine seconds apart are the
  // same picture; Escape again resumes, still where the pause left everything.
  void holdPaused(const std::function<std::string()>& still, bool comparePictures = false) {
    constexpr int kSettle = 10;
    tapEscape();
    ASSERT_TRUE(GameTimer::get().isPaused()) << "Escape did not pause; menu screen " << MenuController::get().screenName;
    ASSERT_EQ(MenuController::get().screenName, "pause");
    const Vector3 at = player->getPosition();
    const float time = GameTimer::get().getTime();
    const std::string watched = still();
    const size_t heardBefore = heard.size();
    std::vector<uint32_t> firstPicture;
    for (int i = 0; i < kPausedFrames; ++i) {
      frame();
      ASSERT_EQ(player->getPosition(), at) << "the player moved " << i << " frames into the pause";
      ASSERT_EQ(GameTimer::get().getTime(), time) << i << " frames into the pause";
      ASSERT_EQ(still(), watched) << i << " frames into the pause";
      ASSERT_EQ(heard.size(), heardBefore) << "heard \"" << heard.back() << "\" " << i << " frames into the pause";
      // Drawn at each of the pause's first frames, as the game draws them (the pause screen's
      // own fade-in, the reflections catching up with the level's last state), then once more
      // nine seconds later.
      if (comparePictures && (i <= kSettle || i == kPausedFrames - 1)) {
        const std::vector<uint32_t> picture = drawnPixels();
        ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
        if (i == kSettle) firstPicture = picture;
        if (i < kPausedFrames - 1) continue;
        int differ = 0;
        for (size_t p = 0; p < picture.size(); ++p) differ += (picture[p] & 0xFFFFFF) != (firstPicture[p] & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << "pixels that changed behind the pause screen in nine seconds";
      }
    }
    platform::InputInjector::key(platform::VK_ESCAPE, true);
    frame();
    platform::InputInjector::key(platform::VK_ESCAPE, false);
    ASSERT_FALSE(GameTimer::get().isPaused()) << "Escape did not resume";
    EXPECT_EQ(MenuController::get().screenName, "ingame");
    EXPECT_EQ(player->getPosition(), at) << "the resume's own frame moved the player";
    EXPECT_NEAR(GameTimer::get().getTime(), time, 1e-3f);
  }

  // Off the air jet ledge's far side (a drop of 13 to below the level), the run let go once she
  // falls; the frames of her fall before `pauseAfter` (none: no pause) and after it until
  // "player_dead", then the respawn. -1: she did not die.
  int fallOffTheLedge(int pauseAfter) {
    heard.clear();
    EXPECT_TRUE(standAt(Vector3(0, 8, 19.5f)));
    const bool falling = runUntil([&] { return player->getPosition().y < 7.7f; }, 60, Vector3(0, 0, kRunSpeed));
    EXPECT_TRUE(falling) << "she did not leave the ledge; at z " << player->getPosition().z;
    if (!falling) return -1;
    int fell = 0;
    if (pauseAfter > 0) {
      frames(pauseAfter);
      fell = pauseAfter;
      EXPECT_TRUE(heard.empty()) << "she died before the pause";
      EXPECT_GT(player->getPosition().y, 0.0f) << "paused in mid-fall";
      holdPaused([] { return std::string(); });
    }
    const int rest = runUntil([&] { return !heard.empty(); }, 150);
    if (rest == 0) return -1;
    EXPECT_EQ(heard[0], "dead");
    EXPECT_TRUE(runUntil([&] { return heard.size() == 2; }, 120)) << "no respawn";
    EXPECT_TRUE(runUntil([&] { return body->isOnGround(); }, 60));
    return fell + rest;
  }

  std::vector<std::string> heard;
  bool waitedOut = false;
};

TEST_F(Pause, NothingOfTheLevelGoesOnWhilePausedAndEachThingGoesOnFromWhereItStood) {
  struct Case {
    const char* name;
    std::function<void()> play;
  } const cases[] = {
      {"paused in mid-fall from the air jet ledge",
       [&] {
         const int unpaused = fallOffTheLedge(0);
         ASSERT_GT(unpaused, 0) << "the fall without a pause did not end in a death";
         // Paused a few frames into the fall: resumed, she falls on and dies when the fall's
         // time runs out, as she did without the pause.
         const int paused = fallOffTheLedge(8);
         ASSERT_GT(paused, 0) << "the fall after the pause did not end in a death";
         EXPECT_NEAR(paused, unpaused, 2) << "frames of falling before the death, paused against not";
       }},
      {"paused beside the fan as its arm comes round",
       [&] {
         Entity* fan = EntityManager::get().getEntityByName("fan");
         ASSERT_NE(fan, nullptr);
         // Inside the arm's sweep (it reaches 2.5 from the hub), on the ground east of it.
         const Vector3 beside(14.0f, 0, 7.0f);
         // The arm's heading, and the angle between its line and the way from the hub to a point
         // (0 when the arm lies over the point; it turns 120 degrees a second).
         auto heading = [&] {
           const Vector3 arm = fan->getTransform()->getLeft();
           return std::atan2(arm.z, arm.x) * 57.29578f;
         };
         auto angleTo = [&](const Vector3& at) {
           const Vector3 arm = fan->getTransform()->getLeft();
           Vector3 way = at - fan->getPosition();
           way.y = 0.0f;
           way.normalize();
           const float along = std::fabs(arm.x * way.x + arm.z * way.z) / std::sqrt(arm.x * arm.x + arm.z * arm.z);
           return std::acos(std::fmin(along, 1.0f)) * 57.29578f;
         };
         // The level's picture comes out of its opening white fade as frames are drawn, by a
         // frame's time a drawing and at most half a second: three drawings of long frames.
         for (int i = 0; i < 3; ++i) {
           frame();
           GameTimer::get().frameTime = 0.5f;
           drawnPixels();
         }
         // She is put down while the arm is across her way, and the game paused as it comes
         // round, 35-60 degrees short of her (it meets her at about 20).
         ASSERT_TRUE(runUntil([&] { return angleTo(beside) > 80.0f; }, 60));
         heard.clear();
         ASSERT_TRUE(standAt(beside));
         float before = angleTo(player->getPosition());
         bool coming = false;
         for (int i = 0; i < 60 && !coming; ++i) {
           frame();
           const float angle = angleTo(player->getPosition());
           coming = angle < before && angle > 35.0f && angle < 60.0f;
           before = angle;
         }
         ASSERT_TRUE(coming) << "the arm never came round toward her; at " << before << " degrees";
         ASSERT_TRUE(heard.empty()) << "the arm struck before the pause";
         const Vector3 standing = player->getPosition();
         holdPaused([&] { return std::to_string(heading()); }, true);
         // Resumed, the arm turns on by a frame's turn, not by the ten seconds' (1,200 degrees).
         const float paused = heading();
         frame();
         const float turned = std::fabs(std::remainder(heading() - paused, 360.0f));
         EXPECT_NEAR(turned, 120.0f * kDt, 1.0f) << "degrees the arm turned in the first frame after the pause";
         // And it comes on to her from where it stood.
         const int reached = runUntil([&] {
           return angleTo(player->getPosition()) < 25.0f || (player->getPosition() - standing).length() > 0.3f ||
                  !heard.empty();
         }, 30);
         EXPECT_GT(reached, 0) << "the arm did not come on to her after the resume";
       }},
      {"paused during the combat prompt's hold",
       [&] {
         ASSERT_TRUE(standAt(Vector3(0, 0, -17.0f)));
         ASSERT_TRUE(runUntil([] { return GameTimer::get().timeScale == 0.0f; }, 60, Vector3(0, 0, -kRunSpeed)))
             << "no combat prompt";
         frames(60);  // two of its 6.8 seconds
         holdPaused([] { return std::to_string(GameTimer::get().timeScale); });
         // The hold goes on with what was left of it: 4.8 s more, not over at once.
         const int left = runUntil([] { return GameTimer::get().timeScale != 0.0f; }, 300);
         EXPECT_GT(left * kDt, 4.5f) << "the prompt's time ran on while paused";
         EXPECT_LT(left * kDt, 5.1f);
       }},
      {"paused during a level script's wait",
       [&] {
         waitedOut = false;
         LogicParams::get().registerParam("pauseTestWaitedOut", &waitedOut);
         ASSERT_TRUE(LogicManager::get().doString(
             "local lc = SLB.LogicControl.get() lc.executeOnCascade = true lc:wait(3) "
             "lc:set('pauseTestWaitedOut', true) lc.executeOnCascade = false"));
         frames(30);  // one of its three seconds
         ASSERT_FALSE(waitedOut);
         holdPaused([&] { return std::string(waitedOut ? "waited out" : "waiting"); });
         // Two seconds more of it, then the command behind it runs.
         const int left = runUntil([&] { return waitedOut; }, 120);
         EXPECT_GT(left * kDt, 1.8f) << "the wait ran on while paused";
         EXPECT_LT(left * kDt, 2.3f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.play();
    if (HasFatalFailure()) return;
  }
}

// A level left from the pause for the title, by the pause screen's "Quit to title" or by a scene
// change that comes while it is paused, and started again begins unpaused (its clock, and the
// AI, animation and sound that pause with it), and pauses again.
TEST_F(Pause, ALevelLeftFromThePauseStartsAgainUnpaused) {
  struct Way {
    const char* name;
    std::function<void()> leave;
  } const ways[] = {
      {"Quit to title",
       [&] {
         for (int i = 0; i < 2; ++i) {  // down to the pause screen's third item
           frames(5);  // past the menu's key interval
           platform::InputInjector::key(platform::VK_DOWN, true);
           frame();
           platform::InputInjector::key(platform::VK_DOWN, false);
         }
         frames(5);
         platform::InputInjector::key(platform::VK_RETURN, true);
         frame();
         platform::InputInjector::key(platform::VK_RETURN, false);
       }},
      {"the title asked for while paused", [] { SceneManager::get().changeScene(0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    tapEscape();
    ASSERT_TRUE(GameTimer::get().isPaused());
    way.leave();
    ASSERT_NO_FATAL_FAILURE(enterFromTitle());
    EXPECT_FALSE(GameTimer::get().isPaused());
    EXPECT_FALSE(AIManager::get().pauseAll);
    EXPECT_FALSE(AnimationManager::get().isPaused());
    EXPECT_FALSE(SoundManager::get().isPaused());
    const float time = GameTimer::get().getTime();
    frames(10);
    EXPECT_NEAR(GameTimer::get().getTime() - time, 10 * kDt, 1e-3f) << "the level's time stands";
    EXPECT_NE(GameTimer::get().delta, 0.0f);
    ASSERT_TRUE(runUntil([] { return MenuController::get().screenName == "ingame"; }, 60));
    tapEscape();
    EXPECT_TRUE(GameTimer::get().isPaused()) << "Escape does not pause the level started again";
    frames(40);  // the menu takes the next Escape a second after the last
    tapEscape();
    EXPECT_FALSE(GameTimer::get().isPaused());
    frames(40);
  }
}

}  // namespace
