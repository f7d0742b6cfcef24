// Smash platforms: the glow as the player comes near and on every smash, the
// tuning file's defaults, and the level's list written and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/mechanisms/SmashPlatformManager.h"
#include "game/gameplay/mechanisms/SmasheablePlatformController.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/sound/SoundComp.h"

namespace {

// Fake millisecond clock handed to GameTimer in SetUp, so game time moves only when run() advances
// it by 100 ms a step.
uint32_t g_ms = 0;
uint32_t fakeClock() { return g_ms; }

// Each test starts with the fake clock at a fixed value and an empty dispatcher and gameplay list.
// TearDown also empties the entity list, gives the timer back its own clock with nullptr, and
// deletes the temp file.
class SmashPlatforms : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ms = 50000;
    GameTimer::get().setClock(&fakeClock);
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
  }
  void TearDown() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    EventDispatcher::get().clear();
    GameTimer::get().setClock(nullptr);
    // std::remove on a file that a test never wrote just returns an error code, so every test can
    // end here.
    std::remove(path.c_str());
  }
  // The entity is handed to EntityManager, which finds it by name and empties it in TearDown. The
  // entity is not initialised, so callers call init() themselves.
  static Entity* add(const std::string& name, const Vector3& at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  // seconds of game time, updated every 0.1 s.
  static void run(float seconds) {
    // The step count is seconds / 0.1 rounded. The 1e-4 margin stops float drift in t from adding
    // a step, so run(0.2f) does 2 updates and run(1.0f) does 10.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
      g_ms += 100;
      GameplayManager::get().update();
    }
  }
  // The process id in the name keeps test processes that run at once from sharing one temp file.
  std::string path = testing::TempDir() + "smash_platforms_" + std::to_string(getpid()) + ".xml";
};

TEST_F(SmashPlatforms, GlowsAsThePlayerComesNearAndFlashesOnEverySmash) {
  // The player starts 100 units away, well outside maxDistance, so the platform stays idle at
  // first.
  Entity* player = add("player", Vector3(100.0f, 0.0f, 0.0f));
  player->init();
  Entity* plate = add("plate", Vector3());
  auto* mesh = new MeshRenderComp;
  mesh->addMaterial(new Material);
  plate->addComponent(mesh);
  plate->init();
  auto* glow = new SmasheablePlatformController;
  plate->addComponent(glow);  // the entity is initialised: init runs at once
  glow->setGlowChannel(0);
  EXPECT_EQ(plate->getTag(), "smashable_platform");
  EXPECT_STREQ(mesh->getTechnique(), "tech_gbuffer_glowmask_change_by_material");
  EXPECT_EQ(mesh->getPreRenderComponent(), glow);
  EXPECT_FLOAT_EQ(glow->maxDistance, 25.0f);  // the sample tuning file

  run(1.0f);
  EXPECT_EQ(glow->getState(), "idleState");
  player->setPosition(Vector3(24.0f, 0.0f, 0.0f));  // Manhattan 24 < 25
  // From here the times follow the tuning file: a 1 s fade-in, then 2 s at full. So 0.7 s into the
  // fade the intensity is partway, and by 1.3 s it is full.
  run(0.2f);
  EXPECT_EQ(glow->getState(), "fadeinState");
  run(0.5f);
  EXPECT_GT(glow->intensity, 0.2f);
  EXPECT_LT(glow->intensity, 0.8f);
  run(0.6f);
  EXPECT_EQ(glow->getState(), "maxIntensityState");
  EXPECT_FLOAT_EQ(glow->intensity, 1.0f);
  run(2.1f);
  EXPECT_EQ(glow->getState(), "fadeoutState");
  run(1.0f);
  EXPECT_LT(glow->intensity, 0.6f);

  // A smash anywhere: full at once, whatever the phase.
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  // One update step lets the state machine act on the smash it was sent.
  run(0.1f);
  EXPECT_EQ(glow->getState(), "maxIntensityState");
  EXPECT_FLOAT_EQ(glow->intensity, 1.0f);
  // 4.5 s covers 2 s at full and 2 s of fade-out. The player is still within range, but the
  // controller then rests in waitState at zero.
  run(4.5f);
  EXPECT_EQ(glow->getState(), "waitState");
  EXPECT_FLOAT_EQ(glow->intensity, 0.0f);
  // A smash breaks the wait as well and goes straight to full.
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  run(0.1f);
  EXPECT_EQ(glow->getState(), "maxIntensityState");
}

TEST_F(SmashPlatforms, AnEmptyPropertiesElementTakesTheFileDefaultsAndKeepsTheChannel) {
  SmasheablePlatformController glow;
  // The channel is set before parsing to show that an empty properties element leaves it alone.
  glow.glowChannel = 7;
  std::istringstream in("<smasheable_controller><properties/></smasheable_controller>");
  ASSERT_TRUE(glow.xmlParseStream(in, "tuning"));
  EXPECT_FLOAT_EQ(glow.minDistance, 10.0f);
  EXPECT_FLOAT_EQ(glow.maxDistance, 25.0f);
  EXPECT_FLOAT_EQ(glow.fadeInTime, 1.0f);
  EXPECT_FLOAT_EQ(glow.fadeOutTime, 2.0f);
  EXPECT_FLOAT_EQ(glow.maxIntensityTime, 2.0f);
  EXPECT_FLOAT_EQ(glow.waittingToFadeTime, 4.0f);
  EXPECT_EQ(glow.glowChannel, 7);
  // 1e30 reads as a number but does not fit an int. The parse still succeeds and the old channel
  // stays.
  std::istringstream huge("<properties glowChannel=\"1e30\"/>");
  ASSERT_TRUE(glow.xmlParseStream(huge, "tuning"));
  EXPECT_EQ(glow.glowChannel, 7) << "a channel beyond int's range is ignored";
}

TEST_F(SmashPlatforms, TheListIsWrittenUnderOneRootAndReadsBackTheSame) {
  SmashPlatformManager written;
  // Quotes, angle brackets and ampersands in names and sources test escaping on save and
  // unescaping on load.
  written.sources = {{"plate_a", 0}, {"odd \"<&>\" name", 5}};
  written.listeners = {{"step", "cucharabridge"}, {"l&2", "s<1>"}};
  written.save(path);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("<smash_platforms>"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("&amp;"), std::string::npos);

  SmashPlatformManager read;
  ASSERT_TRUE(read.loadList(path));
  ASSERT_EQ(read.sources.size(), 2u);
  ASSERT_EQ(read.listeners.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.sources[i].name, written.sources[i].name);
    EXPECT_EQ(read.sources[i].glowChannel, written.sources[i].glowChannel);
    EXPECT_EQ(read.listeners[i].name, written.listeners[i].name);
    EXPECT_EQ(read.listeners[i].source, written.listeners[i].source);
  }
}

TEST_F(SmashPlatforms, TheManagerMakesItsSourcesPlatformsWithTheirChannels) {
  // The player at 500 units keeps the new platform idle.
  add("player", Vector3(500.0f, 0.0f, 0.0f))->init();
  Entity* plate = add("plate", Vector3());
  auto* mesh = new MeshRenderComp;
  mesh->addMaterial(new Material);
  mesh->addMaterial(new Material);
  plate->addComponent(mesh);
  plate->init();
  SmashPlatformManager manager;
  std::istringstream in(
      "<smash_platforms><smash_sources><smash_source name=\"plate\" glowChannel=\"1\"/>"
      "<smash_source name=\"not_in_this_level\"/></smash_sources>"
      "<smash_listeners><smash_listener name=\"x\" source=\"plate\"/></smash_listeners></smash_platforms>");
  // The source "not_in_this_level" names no entity. setUpSources is expected to pass over it, and
  // the listener is read but not checked here.
  ASSERT_TRUE(manager.xmlParseStream(in, "list"));
  manager.setUpSources();
  auto* glow = plate->getComponent<SmasheablePlatformController>();
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->glowChannel, 1) << "the list's channel overrides the tuning file's";
  EXPECT_NE(plate->getComponent("SoundComp"), nullptr);

  // The same entity listed again keeps its one controller; an entity that already has a sound
  // component keeps it and plays the glow's sound through it.
  Entity* bell = add("bell", Vector3(3.0f, 0.0f, 0.0f));
  auto* own = new SoundComp("bell_sounds");
  bell->addComponent(own);
  bell->init();
  // The component count is taken before the second set-up to prove that re-listing the plate adds
  // nothing.
  const size_t plateParts = plate->getComponents().size();
  SmashPlatformManager again;
  // These sources sit directly under the root, with no smash_sources wrapper. The bell appears
  // twice, and the plate asks for channel 0.
  std::istringstream twice(
      "<smash_platforms><smash_source name=\"plate\" glowChannel=\"0\"/><smash_source name=\"bell\"/>"
      "<smash_source name=\"bell\"/></smash_platforms>");
  ASSERT_TRUE(again.xmlParseStream(twice, "list"));
  again.setUpSources();
  EXPECT_EQ(plate->getComponents().size(), plateParts);
  EXPECT_EQ(plate->getComponent<SmasheablePlatformController>(), glow);
  EXPECT_EQ(glow->glowChannel, 1) << "a platform already made keeps its channel";
  EXPECT_EQ(bell->getComponent<SoundComp>(), own);
  EXPECT_NE(own->findEntry("glow_symbol"), nullptr);
  ASSERT_NE(bell->getComponent<SmasheablePlatformController>(), nullptr);
  // Counting by dynamic_cast catches a second controller that getComponent, which returns one,
  // would hide.
  size_t controllers = 0;
  for (const Component* c : bell->getComponents())
    if (dynamic_cast<const SmasheablePlatformController*>(c) != nullptr) ++controllers;
  EXPECT_EQ(controllers, 1u);

  SmashPlatformManager listenersOnly;
  // A list holding only a listener is read without error and makes no sources.
  std::istringstream only("<smash_platforms><smash_listener name=\"x\" source=\"plate\"/></smash_platforms>");
  ASSERT_TRUE(listenersOnly.xmlParseStream(only, "list"));
  EXPECT_TRUE(listenersOnly.sources.empty());
}

}  // namespace
