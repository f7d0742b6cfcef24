#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/PropertiesRegistry.h"
#include "game/gameplay/ProjectileManager.h"
#include "game/gameplay/RadialForces.h"
#include "game/gameplay/SmashComp.h"
#include "tests/game/physics/FakeCharacterBody.h"

namespace {

using Body = FakeCharacterBody;

class GameplayFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
    timer().timeScale = 1.0f;
    timer().delta = timer().smoothedDelta = 0.1f;
  }
  void TearDown() override {
    GameplayManager::get().clear();
    EventDispatcher::get().clear();
    timer().timeScale = 1.0f;
  }
  static GameTimer& timer() { return GameTimer::get(); }
  // Frames of dt seconds of real time at the current time scale.
  static void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) {
      timer().smoothedDelta = dt;
      timer().delta = dt * timer().timeScale;
      GameplayManager::get().update();
    }
  }
};

TEST_F(GameplayFrame, GroundedSmashRestoresTheTimeScaleAfterOneRealSecond) {
  Entity player;
  auto* body = new Body;
  auto* smash = new SmashComp;
  player.addComponent("Body", body);
  player.addComponent(smash);
  player.init();
  EXPECT_EQ(smash->body, body);
  EXPECT_EQ(smash->getState(), "idleSmashState");

  body->grounded = false;  // airborne: nothing happens
  EventDispatcher::get().sendEvent(Event("smash"));
  timer().timeScale = 0.2f;
  frames(15);
  EXPECT_EQ(smash->getState(), "idleSmashState");
  EXPECT_EQ(timer().timeScale, 0.2f);

  body->grounded = true;
  EventDispatcher::get().sendEvent(Event("smash"));
  frames(4, 0.125f);
  EventDispatcher::get().sendEvent(Event("smash"));  // a second smash restarts nothing
  frames(4, 0.125f);
  EXPECT_EQ(timer().timeScale, 0.2f);  // 1.0 s exactly is not yet past the duration
  frames(1, 0.125f);
  EXPECT_EQ(timer().timeScale, 1.0f);
  EXPECT_EQ(smash->getState(), "idleSmashState");

  // Once its entity leaves, smashes no longer reach it and the gameplay list lets it go.
  player.markForRemoval();
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_EQ(smash->getState(), "idleSmashState");
  frames(1);
  EXPECT_TRUE(GameplayManager::get().getComponents().empty());
}

TEST_F(GameplayFrame, SmashOnACharacterWithoutBodyIsIgnored) {
  Entity parent, child;
  child.setParent(&parent);
  auto* body = new Body;
  parent.addComponent("Body", body);
  auto* onChild = new SmashComp;
  child.addComponent(onChild);
  child.init();
  EXPECT_EQ(onChild->body, body);  // found on the transform parent
  Entity alone;
  auto* lonely = new SmashComp;
  alone.addComponent(lonely);
  alone.init();
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_EQ(lonely->getState(), "idleSmashState");
  EXPECT_EQ(onChild->getState(), "smashingState");
}

TEST_F(GameplayFrame, RadialWaveFollowsItsCurve) {
  Entity player;
  auto* forces = new RadialForces;
  player.addComponent(forces);
  player.init();
  EXPECT_EQ(PropertiesRegistry::get().get("RadialForces"), forces);
  EXPECT_FLOAT_EQ(forces->smashDuration, 1.6f);
  frames(3);
  EXPECT_EQ(forces->getStrength(), 0.0f);  // at rest before the first smash

  // Strength over the wave's normalised time: 8 x the curve (0,0) (0.1,1) (0.35,-0.35) (1,0).
  forces->startSmash(Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(forces->centre, Vector3(1.0f, 2.0f, 3.0f));
  // With the game at half speed a 1.6 s wave takes 3.2 s of real time.
  timer().timeScale = 0.5f;
  frames(4);  // 0.2 s of game time: tau 0.125
  EXPECT_NEAR(forces->getStrength(), 8.0f * (1.0f - 0.1f * 1.35f), 1e-4f);
  frames(8);  // tau 0.375
  EXPECT_NEAR(forces->getStrength(), 8.0f * (-0.35f + (0.025f / 0.65f) * 0.35f), 1e-4f);
  frames(20);  // 3.2 s real in all: the wave has ended
  EXPECT_NEAR(forces->waveFader.value, 1.0f, 1e-6f);
  EXPECT_NEAR(forces->getStrength(), 0.0f, 1e-6f);

  // A "smash" restarts the wave at strength 0 at the player's position.
  frames(2);
  player.setPosition(Vector3(-4.0f, 0.0f, 0.0f));
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_EQ(forces->centre, Vector3(-4.0f, 0.0f, 0.0f));
  EXPECT_EQ(forces->getStrength(), 0.0f);
  EXPECT_EQ(forces->waveFader.value, 0.0f);
  player.markForRemoval();
  frames(1);
  player.removeComponent<RadialForces>();
  EXPECT_EQ(PropertiesRegistry::get().get("RadialForces"), nullptr);
}

TEST_F(GameplayFrame, RadialTuningFileWithoutCurveSwitchesTheCurveOffAndRoundTrips) {
  RadialForces forces;
  ASSERT_TRUE(forces.load("tests/data/gameplay/radial_forces_flat.xml"));
  EXPECT_EQ(forces.smashDuration, 2.0f);
  forces.smashForceInTime.reset();
  forces.startSmash(Vector3());
  forces.update();
  EXPECT_EQ(forces.getStrength(), 3.0f);  // the curve's base value, at all times

  const std::string path = ::testing::TempDir() + "radial_round_trip.xml";
  forces.entityForceThreshold = 0.75f;
  forces.smashForceInTime.strengths[6] = {0.9f, -2.5f};
  forces.save(path);
  RadialForces back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.smashDuration, 2.0f);
  EXPECT_EQ(back.entityForceThreshold, 0.75f);
  EXPECT_EQ(back.smashForceInTime.orVal, 3.0f);
  EXPECT_EQ(back.smashForceInTime.strengths[6].time, 0.9f);
  EXPECT_EQ(back.smashForceInTime.strengths[6].strength, -2.5f);
  std::remove(path.c_str());
  // The game's own file reads.
  RadialForces game;
  EXPECT_TRUE(game.load(RadialForces::kFile));
}

TEST(ProjectileManager, InitEmptiesFourSlotsAndRemovalClearsTheFirstOfAnEntity) {
  EventDispatcher::get().clear();
  ProjectileManager& pm = ProjectileManager::get();
  pm.slots.assign(7, nullptr);
  pm.init();
  ASSERT_EQ(pm.getSlots().size(), 4u);
  for (Component* c : pm.getSlots()) EXPECT_EQ(c, nullptr);
  Entity owner;
  auto* a = new Component;
  auto* b = new Component;
  owner.addComponent("A", a);
  owner.addComponent("B", b);
  pm.slots[1] = a;
  pm.slots[3] = b;
  EventDispatcher::get().sendEvent(Event(EventNames::COMPONENT_REMOVED));  // no id: nothing
  EXPECT_EQ(pm.slots[1], a);
  Event removed(EventNames::COMPONENT_REMOVED);
  removed.params["id"] = static_cast<int>(owner.getId());
  EventDispatcher::get().sendEvent(removed);
  EXPECT_EQ(pm.slots[1], nullptr);
  EXPECT_EQ(pm.slots[3], b);
  pm.init();
  EXPECT_EQ(pm.slots[3], nullptr);
  EventDispatcher::get().clear();
}

}  // namespace
