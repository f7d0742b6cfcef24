// Hun's death with a real Bullet world and the generated characters, built by
// their own templates: a lethal blow throws his ragdoll once, he lies in it
// while the death watch waits, and the respawn at the checkpoint puts him back
// on his feet, animation-driven, where the player stands; the next death
// throws it again. The same real hun also shows his blocked window over a long frame.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameplayManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/physics/BipedBoneNames.h"
#include "game/physics/CharacterControllerComp.h"
#include "tests/game/physics/RagdollFixture.h"

namespace {

uint32_t g_ms = 0;
uint32_t fakeClock() { return g_ms; }

class HunDeath : public RagdollFixture {
 protected:
  void SetUp() override {
    RagdollFixture::SetUp();
    if (scratch.empty()) return;
    // Everything else the templates read comes from the repository as it is.
    std::filesystem::copy_file(repo + "/data/ragdolls/po.xml", scratch + "/data/ragdolls/po.xml");
    for (const auto& entry : std::filesystem::directory_iterator(repo + "/data")) {
      const std::filesystem::path target = scratch + "/data/" + entry.path().filename().string();
      if (!std::filesystem::exists(target)) std::filesystem::create_directory_symlink(entry.path(), target);
    }
    g_ms = 5000;
    GameTimer::get() = GameTimer(&fakeClock);
    GameTimer::get().delta = kDt;
    AIManager::get().clear();
    AIManager::get().init();
    registerSceneBuilders();
    XMLSceneParser parser;
    std::istringstream scene(
        "<scene><obj template=\"hun\" name=\"hun\"/><obj template=\"po\" name=\"po\"/>"
        "<obj template=\"victory_condition\" name=\"victory_condition\"/></scene>");
    ASSERT_TRUE(parser.xmlParseStream(scene, "scene"));
    ASSERT_TRUE(parser.isPlayerBuilt());
    EntityManager& em = EntityManager::get();
    em.findPlayer();  // initialises every entity
    Event loaded(EventNames::SCENE_LOADED);
    em.onSceneLoaded(loaded);
    player = em.getEntityByTag("player");
    hun = em.getEntityByTag("hun");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(hun, nullptr);
    hunController = hun->getComponent<AIPlayerHun>();
    ragdoll = hun->getComponent<RagdollComp>();
    ragdollController = hun->getComponent<RagdollControllerComp>();
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event&) { ++respawns; },
                                     listenerKey(this));
  }
  void TearDown() override {
    if (scratch.empty()) return;
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    EntityManager::get().clear();
    AIManager::get().clear();
    GameplayManager::get().clear();
    GameTimer::get() = GameTimer();
    RagdollFixture::TearDown();
  }
  /// One frame in the level's order: the clock, the AI, the animation, the gameplay list, physics.
  void frame() {
    g_ms += static_cast<uint32_t>(kDt * 1000.0f);
    GameTimer::get().delta = kDt;
    AIManager::get().update();
    for (Entity* e : EntityManager::get().getEntities())
      if (auto* a = e->getComponent<AnimationComp>(); a != nullptr && a->isActive()) a->update();
    GameplayManager::get().update();
    manager.stepFrame(kDt);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  template <class F>
  bool runUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  void lethalBlow() {
    EventParams blow;
    blow["damage"] = 1000;
    blow["damageType"] = 1;
    blow["damageDir"] = Vector3(0, 0, 4);
    blow["force"] = Vector3();
    blow["isUnlockType"] = false;
    blow["contactPos"] = player->getPosition();
    AIManager::get().sendMessage(static_cast<int>(player->getId()), "processImpact", &blow);
  }
  float pelvisHeight() const {
    const auto& bodies = ragdoll->getBodies();
    const auto it = bodies.find(bipedBoneNames::pelvis);
    return it == bodies.end() || it->second.body == nullptr ? 99.0f
                                                             : it->second.body->getWorldTransform().getOrigin().y();
  }
  /// Hun dies, falls into his ragdoll, lies there and is respawned standing.
  void dieAndComeBack(const Vector3& standing) {
    const int before = respawns;
    lethalBlow();
    ASSERT_TRUE(runUntil([&] { return ragdoll->isRagdollActive(); }, 10));
    EXPECT_EQ(hunController->getState(), "dying");
    const float thrownAt = pelvisHeight();
    // He lies: the ragdoll is thrown once, so it falls and comes to rest instead of
    // starting again from the standing pose every frame.
    ASSERT_TRUE(runUntil([&] { return ragdollController->isRagdollAtRest(); }, static_cast<int>(1.5f / kDt)));
    EXPECT_LT(pelvisHeight(), thrownAt - 0.3f);
    EXPECT_EQ(respawns, before);
    EXPECT_TRUE(ragdoll->isRagdollActive());
    EXPECT_EQ(hunController->getState(), "dying");

    ASSERT_TRUE(runUntil([&] { return respawns > before; }, static_cast<int>(2.5f / kDt)));
    frame();
    EXPECT_FALSE(ragdoll->isRagdollActive());
    EXPECT_TRUE(player->getComponent<AIPlayer>()->isAlive());
    // The body lands at the checkpoint and he stands.
    ASSERT_TRUE(runUntil([&] { return hunController->getState() == "idle"; }, 60))
        << hunController->getState() << " at " << player->getPosition().y;
    frames(20);
    EXPECT_TRUE(player->findComponent<CharacterControllerComp>()->isActive());
    // Back on his feet where the player stands, upright, at the checkpoint.
    const Vector3 at = player->getPosition();
    EXPECT_LT(std::fabs(at.x - standing.x) + std::fabs(at.z - standing.z), 0.2f);
    const Vector3 offset = hun->getPosition() - at;
    EXPECT_LT(std::fabs(offset.x) + std::fabs(offset.y) + std::fabs(offset.z), 0.05f);
    EXPECT_GT(hun->getTransform()->getUp().y, 0.99f);
    EXPECT_FALSE(ragdoll->isRagdollActive());
    EXPECT_EQ(hunController->getState(), "idle");
  }

  Entity* player = nullptr;
  Entity* hun = nullptr;
  AIPlayerHun* hunController = nullptr;
  RagdollComp* ragdoll = nullptr;
  RagdollControllerComp* ragdollController = nullptr;
  int respawns = 0;
};

TEST_F(HunDeath, TheBlowThrowsHisRagdollOnceAndTheRespawnPutsHimBackStanding) {
  ASSERT_NE(ragdollController, nullptr);  // the template gives him one, switched off
  EXPECT_FALSE(ragdollController->isActive());
  // Po starts the level; the player switches to hun.
  player->getComponent<AIPlayer>()->changeState("changeToHun");
  ASSERT_TRUE(runUntil([&] { return hunController->getState() == "idle"; }, 30));
  frames(20);  // the player settles on the floor
  const Vector3 start = player->getPosition();
  dieAndComeBack(start);
  // A second death throws the ragdoll again.
  dieAndComeBack(start);
}


// The blocked window of an attack is two checks, not one or the other: a frame whose
// time passes both the window's start and its end leaves him unblocked.
TEST_F(HunDeath, AFramePastBothEndsOfTheBlockedWindowLeavesHimUnblocked) {
  player->getComponent<AIPlayer>()->changeState("changeToHun");
  ASSERT_TRUE(runUntil([&] { return hunController->getState() == "idle"; }, 30));
  frames(20);
  hunController->pendingAttack = "attack1";  // blocked from 0.05 s to 0.3 s
  hunController->changeState("comboIni");
  ASSERT_TRUE(runUntil([&] { return hunController->getState() == "combo"; }, 3));
  ASSERT_FALSE(hunController->blocked);
  // One long frame carries the attack from before its window to past it.
  GameTimer::get().delta = 0.32f;
  for (Entity* e : EntityManager::get().getEntities())
    if (auto* a = e->getComponent<AnimationComp>(); a != nullptr && a->isActive()) a->update();
  AnimationComp* animation = hun->getComponent<AnimationComp>();
  ASSERT_NE(animation, nullptr);
  const float t = animation->getAnimationTime("attack1");
  ASSERT_GT(t, 0.3f);
  ASSERT_TRUE(animation->isActionPlaying("attack1"));
  AIManager::get().update();
  EXPECT_EQ(hunController->getState(), "combo");
  EXPECT_FALSE(hunController->blocked) << "at " << t;
}

}  // namespace
