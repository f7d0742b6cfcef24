// The wisps' trail (its file, its order and when the dark self moves on) and
// the masks' glow (over distance and time, smashes, the flash of the eyes and
// the tuning file).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/MaskGlowReactor.h"
#include "game/gameplay/WispsComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/render/RenderBackend.h"
#include "game/sound/FlashEyesSoundManager.h"
#include "game/sound/SoundComp.h"
#include "game/sound/SoundManager.h"
#include "platform/fmod/fmod.h"
#include "tests/game/gameplay/EffectLog.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace {

// Builds a scratch path under gtest's temporary directory, with the process id in the name so that
// concurrent test processes never share a file.
std::string scratch(const std::string& name) {
  return testing::TempDir() + "wisps_masks_" + std::to_string(getpid()) + "_" + name;
}

std::string write(const std::string& name, const std::string& text) {
  const std::string path = scratch(name);
  std::ofstream(path) << text;
  return path;
}

// Returns one wisp element whose transform is nine rotation values, the identity here, followed by
// the translation; for example, wisp(2, 9, 1, 0) gives order="2" transform="1 0 0 0 1 0 0 0 1 9 1
// 0".
std::string wisp(int order, float x, float y, float z) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "<wisp order=\"%d\" transform=\"1 0 0 0 1 0 0 0 1 %g %g %g\"/>", order, x, y, z);
  return buf;
}

// Sound through the loopback device, the level's particles on a hand-driven clock.
class LevelControl : public ::testing::Test {
 protected:
  // The loopback output at 44100 Hz is chosen before the sound manager starts, so it starts on
  // that output; the particle test clock is installed before the particle manager starts.
  void SetUp() override {
    FMOD::setLoopbackOutput(44100);
    SoundManager::get().init();
    ptest::install();
    ParticleSystemManager::get().init();
  }
  // Empties every manager the tests fill, switches the loopback off and drops any hand clock a
  // subclass put on the timer.
  void TearDown() override {
    GameplayManager::get().clear();
    AIManager::get().clear();
    EntityManager::get().clear();
    ParticleSystemManager::get().clear();
    SoundManager::get().release();
    FMOD::setLoopbackOutput(0);
    GameTimer::get().setClock(nullptr);
  }
  // The entity is handed to the entity manager, and TearDown clears the manager.
  static Entity* add(const char* name, const char* tag, const Vector3& at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag(tag);
    e->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  // The player, playing the character named (its controller's state).
  AIPlayer* player(const char* playing, const Vector3& at) {
    Entity* e = add("player", "player", at);
    AIPlayer* controller = new AIPlayer;
    e->addComponent(controller);
    EntityManager::get().findPlayer();  // initialises the player
    controller->changeState(playing);
    return controller;
  }
  // The wisps' entity of the template, reading the file at path.
  WispsComp* wisps(const std::string& path) {
    // Starts away from every wisp point, at (-50, 0, -50), so a test can see init move it to the
    // first point; the sound component is kept in the fixture so tests can ask about
    // "fadeout_shadow".
    Entity* e = add("wisps", "wispsController", Vector3(-50, 0, -50));
    sound = new SoundComp("WispsSoundController");
    sound->addSound("fadeout_shadow", 0, "data/audio/", false);
    WispsComp* trail = new WispsComp;
    trail->setFile(path);
    e->addComponent(trail);
    e->addComponent(sound);
    e->init();
    return trail;
  }
  // Runs one particle update before asking, so a group started by the last wisps update counts as
  // active.
  static bool shows(const char* group) {
    ParticleSystemManager::get().update();
    return ParticleSystemManager::get().isGroupActive(group);
  }
  SoundComp* sound = nullptr;
};

TEST_F(LevelControl, TheWispsFileIsReadIntoATrailSortedByOrder) {
  // The first wisp has no placement (the origin, unturned); the next without one repeats
  // the one before; equal orders keep their file order.
  const std::string path = write("order.xml", "<wisps><wisp order=\"3\"/>" + wisp(1, 7, 0, 0) + "<wisp order=\"2\"/>" +
                                                  wisp(2, 9, 1, 0) + "<other order=\"0\"/>" + wisp(0, 4, 0, 4) +
                                                  "</wisps>");
  // Of the six elements, the "other" one is skipped, so five wisps remain; a stable sort by order
  // gives 0, 1, 2 (the repeated 7,0,0), 2 (9,1,0), 3.
  WispsComp trail;
  trail.buildTrail(path);
  struct Expected {
    int order;
    Vector3 at;
  } expected[] = {{0, {4, 0, 4}}, {1, {7, 0, 0}}, {2, {7, 0, 0}}, {2, {9, 1, 0}}, {3, {0, 0, 0}}};
  ASSERT_EQ(trail.trail.size(), std::size(expected));
  for (size_t i = 0; i < trail.trail.size(); ++i) {
    EXPECT_EQ(trail.trail[i].order, expected[i].order) << i;
    EXPECT_EQ(trail.trail[i].position, expected[i].at) << i;
  }
  // The last entry is order 3, the first element of the file, which has no transform.
  EXPECT_EQ(trail.trail.back().transform._11, 1.0f) << "identity for the first wisp without placement";

  // Both a missing file and an empty one leave the trail empty even though it was full just
  // before, so each build replaces the trail rather than adding to it.
  for (const std::string& none : {scratch("missing.xml"), write("empty.xml", "")}) {
    trail.buildTrail(none);
    EXPECT_TRUE(trail.trail.empty()) << none;
  }
}

TEST_F(LevelControl, TheDarkSelfMovesOnWhenThePlayerComesWithinFiveOnTheGround) {
  const std::string path = write("trail.xml", "<wisps>" + wisp(3, 30, 0, 0) + wisp(1, 10, 0, 0) +
                                                  wisp(2, 20, 2, 0) + "</wisps>");
  AIPlayer* playing = player("po", Vector3(-100, 0, 0));
  WispsComp* trail = wisps(path);
  Entity* self = trail->getOwner();
  // The trail sorts to orders 1, 2, 3; init places the entity at order 1 and removes it, leaving
  // two points.
  EXPECT_EQ(self->getPosition(), Vector3(10, 0, 0)) << "init takes the first point";
  EXPECT_EQ(trail->trail.size(), 2u);
  EXPECT_FALSE(sound->isSoundActive("fadeout_shadow")) << "the first move is silent";
  EXPECT_TRUE(trail->darkSelfShown);

  Entity* body = playing->getOwner();
  struct Step {
    Vector3 player;
    Vector3 after;
  } steps[] = {
      {{15.0f, 0, 0}, {10, 0, 0}},       // 5.0 away: not yet
      {{10, 40, 4.9f}, {20, 2, 0}},      // 4.9 on the ground, whatever the height
      {{20, 2, 5.5f}, {20, 2, 0}},
      {{24.9f, 0, 0}, {30, 0, 0}},       // the last point
      {{30, 0, 0}, {30, 0, 0}},          // nothing after it
  };
  // Distance is taken on x and z only and must be under 5: (15,0,0) is exactly 5 from (10,0,0) and
  // nothing moves; (24.9,0,0) is 4.9 from (20,2,0) on the ground and the entity moves to (30,0,0).
  for (const Step& s : steps) {
    body->setPosition(s.player);
    trail->update();
    EXPECT_EQ(self->getPosition(), s.after);
  }
  EXPECT_TRUE(sound->isSoundActive("fadeout_shadow"));
  // The offset is relative to the entity's new place: (20, 2, 0) minus (30, 0, 0) gives (-10, 2,
  // 0).
  EXPECT_EQ(sound->getOffset(), Vector3(-10, 2, 0)) << "the sound stays at the point left (20, 2, 0)";
  EXPECT_TRUE(trail->trail.empty());
}

TEST_F(LevelControl, TheDarkSelfShowsTheCharacterThePlayerIsNotPlaying) {
  const std::string path = write("one.xml", "<wisps>" + wisp(0, 3, 0, 3) + "</wisps>");
  AIPlayer* playing = player("hun", Vector3(-100, 0, 0));
  WispsComp* trail = wisps(path);
  // With one point, init uses it at once; the later updates can only swap the character, never
  // move.
  EXPECT_TRUE(trail->trail.empty()) << "one point: placed there and used up";
  trail->update();  // hun is played: po's dark self
  EXPECT_EQ(trail->shownCharacter, "po");
  EXPECT_TRUE(shows("darkself_po"));
  playing->changeState("po");
  trail->update();
  EXPECT_EQ(trail->shownCharacter, "hun");
  EXPECT_TRUE(shows("darkself_hun"));
  EXPECT_EQ(trail->getOwner()->getPosition(), Vector3(3, 0, 3)) << "a swap does not move it";
  // Even with the player standing on the point, an empty trail means no move and no fade-out
  // sound.
  playing->getOwner()->setPosition(Vector3(3, 0, 3));
  trail->update();
  EXPECT_EQ(trail->getOwner()->getPosition(), Vector3(3, 0, 3));
  EXPECT_FALSE(sound->isSoundActive("fadeout_shadow"));
}

TEST_F(LevelControl, WithoutAPlayerTheWispsWait) {
  const std::string path = write("wait.xml", "<wisps>" + wisp(1, 1, 0, 1) + wisp(2, 2, 0, 2) + "</wisps>");
  WispsComp* trail = wisps(path);
  // Read after init, so the check below compares against whatever init set.
  const bool shown = trail->darkSelfShown;
  for (int i = 0; i < 3; ++i) trail->update();
  EXPECT_EQ(trail->getOwner()->getPosition(), Vector3(1, 0, 1));
  EXPECT_EQ(trail->darkSelfShown, shown);
  EXPECT_TRUE(trail->firstMove) << "not one update ran";
}

// A millisecond clock the mask tests move by hand.
uint32_t g_ms = 0;
uint32_t handClock() { return g_ms; }

// Adds a mask at the origin, a player 8 units away on x, a flash-eyes sound manager and a hand
// clock, so each update happens at a chosen time.
class MaskGlow : public LevelControl {
 protected:
  void SetUp() override {
    LevelControl::SetUp();
    // Sets the clock before anything reads it, so the first glow starts at 10 s.
    g_ms = 10000;
    GameTimer::get().setClock(&handClock);
    Entity* manager = add("mask_manager", "mask_manager", Vector3());
    flash = new FlashEyesSoundManager("maskManagerSound");
    manager->addComponent(flash);
    manager->init();
    target = add("player", "player", Vector3(8, 0, 0));
    Entity* mask = add("maskpo1", "mask_glow_reactor", Vector3());
    mask->init();
    reactor = new MaskGlowReactor;
    reactor->setControllerName("no_such_controller_for_tests");
    mask->addComponent(reactor);  // initialised as it is attached
    // Set after attaching, which initialises the reactor, so these timings are the ones the
    // updates use: fade in 1 s, hold 2 s, fade out 2 s, rest 4 s.
    reactor->fadeInTime = 1.0f;
    reactor->maxIntensityTime = 2.0f;
    reactor->fadeOutTime = 2.0f;
    reactor->waittingToFadeTime = 4.0f;
  }
  int flashes() const {
    int n = 0;
    // Counts the playing channels of all five eye-flash variants, so a flash is counted whichever
    // variant was picked.
    for (int i = 1; i <= 5; ++i) n += static_cast<int>(flash->find("flash_eyes" + std::to_string(i))->channels.size());
    return n;
  }
  void at(float seconds) {
    // Rounds to the nearest millisecond, so 11.05 becomes 11050 ms and not a truncated 11049.
    g_ms = static_cast<uint32_t>(seconds * 1000.0f + 0.5f);
    reactor->update();
  }
  void smash() {
    Event e(EventNames::SMASH);
    EventDispatcher::get().sendEvent(e);
  }
  FlashEyesSoundManager* flash = nullptr;
  Entity* target = nullptr;
  MaskGlowReactor* reactor = nullptr;
};

TEST_F(MaskGlow, NearbyPlayerStartsAGlowThatRisesHoldsFallsAndRests) {
  struct Sample {
    float t;            // seconds on the clock (the glow starts at 10)
    float intensity;
    const char* state;  // after the update
  } samples[] = {
      {10.0f, 0.0f, "fadeinState"},
      {10.5f, 0.5f, "fadeinState"}, {11.0f, 1.0f, "fadeinState"},   {11.05f, 1.0f, "maxIntensityState"},
      {13.0f, 1.0f, "maxIntensityState"}, {13.1f, 1.0f, "fadeoutState"}, {14.1f, 0.5f, "fadeoutState"},
      {15.1f, 0.0f, "fadeoutState"}, {15.2f, 0.0f, "waitState"},    {19.1f, 0.0f, "waitState"},
      {19.3f, 0.0f, "idleState"},   {19.35f, 0.0f, "fadeinState"},
  };
  // Trace: a 1 s fade-in gives 0.5 at 10.5; the 2 s hold ends near 13; halfway through the 2 s
  // fade-out, at 14.1, intensity is 0.5; the 4 s rest ends near 19.2, and with the player still in
  // range the glow starts again.
  int frames = 0;
  for (const Sample& s : samples) {
    at(s.t);
    EXPECT_NEAR(reactor->intensity, s.intensity, 0.06f) << s.t;
    EXPECT_EQ(reactor->getState(), s.state) << s.t;
    // Only the first sample checks the count, so the flash is tied to the start and not to any
    // later frame.
    if (++frames == 1) {
      EXPECT_EQ(flashes(), 1) << "the start flashes the eyes";
    }
  }
  EXPECT_EQ(flashes(), 2) << "and so does the next start";
  EXPECT_NEAR(reactor->targetDistance, 8.0f, 1e-5f);
}

TEST_F(MaskGlow, ASmashRestartsTheHoldAndFlashesOnlyNearMasks) {
  at(10.0f);
  at(11.1f);
  at(13.2f);
  at(14.0f);
  ASSERT_EQ(reactor->getState(), "fadeoutState");
  ASSERT_LT(reactor->intensity, 0.9f);
  // A smash during the fade-out sets intensity straight to 1 and restarts the 2 s hold at 14.05,
  // so the fade-out starts again only after 16.05.
  const int before = flashes();
  smash();
  at(14.05f);
  EXPECT_EQ(reactor->intensity, 1.0f);
  EXPECT_EQ(reactor->getState(), "maxIntensityState");
  EXPECT_EQ(flashes(), before + 1);
  at(16.1f);
  EXPECT_EQ(reactor->getState(), "fadeoutState") << "the hold restarted at the smash";

  // With a stored distance of 30, the smash still lights the mask, but no flash is added.
  reactor->targetDistance = 30.0f;  // measured last when the player was far
  smash();
  at(16.2f);
  EXPECT_EQ(reactor->intensity, 1.0f);
  EXPECT_EQ(flashes(), before + 1) << "a far smash lights the mask without a flash";
}

TEST_F(MaskGlow, DelayHoldsTheFadeInAtZero) {
  reactor->delayTime = 0.5f;
  at(10.0f);
  ASSERT_EQ(reactor->getState(), "fadeinState");
  at(10.2f);
  EXPECT_EQ(reactor->intensity, 0.0f);
  at(10.45f);
  EXPECT_EQ(reactor->intensity, 0.0f);
  // The delay runs from 10.0 to 10.5; at 11.05 the fade-in has run about 0.55 s of its 1 s, which
  // is within the tolerance of 0.5.
  at(10.55f);
  at(11.05f);
  EXPECT_NEAR(reactor->intensity, 0.5f, 0.06f);
}

TEST_F(MaskGlow, PreRenderSendsTheIntensityAndTheGlowMap) {
  // Runs once with the effect log knowing "masks_e" and once without it, in which case the glow
  // map falls back to "default"; the intensity is written with three decimals.
  for (bool known : {true, false}) {
    EffectLog fx(known ? std::vector<std::string>{"default", "masks_e"} : std::vector<std::string>{"default"});
    RenderBackend::install(&fx);
    MaskGlowReactor fresh;
    fresh.intensity = 0.25f;
    fresh.preRender();
    // The fake backend is removed before the checks, so a failed expectation cannot leave it
    // installed.
    RenderBackend::install(nullptr);
    EXPECT_EQ(fx.calls, (std::vector<std::string>{"float smashplat_glow_intensity 0.250",
                                                   known ? "tex texture_diffuse_2 masks_e"
                                                         : "tex texture_diffuse_2 default"}));
  }
}

TEST(MaskTuning, TheFileReadsBackWhatWasWrittenAndAbsentValuesTakeTheFileDefaults) {
  const std::string path = write("mask_tuning.xml",
                                 "<smasheable_controller><properties maxDistance=\"12.5\"/></smasheable_controller>");
  MaskGlowReactor read;
  read.delayTime = 0.3f;
  ASSERT_TRUE(read.load(path));
  // Only maxDistance is in the file; the other values are the defaults, while delayTime keeps the
  // 0.3 set before load.
  const float expected[] = {10.0f, 12.5f, 1.0f, 2.0f, 2.0f, 4.0f, 0.75f, 0.3f};
  const float got[] = {read.minDistance,      read.maxDistance,        read.fadeInTime,   read.fadeOutTime,
                       read.maxIntensityTime, read.waittingToFadeTime, read.randomFactor, read.delayTime};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;

  // A third has no short decimal form, so reading back an exactly equal value shows that enough
  // digits are written.
  read.fadeOutTime = 1.0f / 3.0f;
  read.delayTime = 0.1f;
  // Saving with an empty name writes to the file that was loaded last, since the reload from path
  // below sees the changes.
  read.save("");
  MaskGlowReactor back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.fadeOutTime, 1.0f / 3.0f) << "floats are written to read back exactly";
  EXPECT_EQ(back.delayTime, 0.1f);
  EXPECT_EQ(back.maxDistance, 12.5f);
  std::ifstream leftover(path + ".tmp");
  EXPECT_FALSE(leftover.good()) << "written beside and renamed over";
  std::remove(path.c_str());
}

}  // namespace
