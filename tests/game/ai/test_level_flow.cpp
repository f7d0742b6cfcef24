// The level's death watch and help prompts under a scripted clock: who counts
// as dead, "player_dead" then "respawn_to_last_checkpoint" 2.2 s later with
// the body held at the checkpoint, the checkpoint a script sets, a level
// without a player; the prompt names by device and language, the collisions
// that ask for them, and the combat prompt's freeze of the game's time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/ai/GameAssistenceComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/logic/LogicController.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CollisionEventKeys.h"
#include "tests/game/particles/ParticleTestClock.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

constexpr float kStep = 0.05f;  // the scripted frame delta

class DeathWatch : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    EntityManager::get().clear();
    GameplayManager::get().clear();
    EventDispatcher::get().subscribe(EventNames::PLAYER_DEAD, [this](Event&) { heard.push_back({"dead", now}); },
                                     listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT,
                                     [this](Event&) { heard.push_back({"respawn", now}); }, listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::PLAYER_DEAD, listenerKey(this));
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    GameplayManager::get().clear();
    EntityManager::get().clear();
    GameTimer::get().delta = 1.0f / 60.0f;
    PhysicsFixture::TearDown();
  }
  // The player entity as the level has it: its controller (not booted: only its life is read),
  // a character body and its transform, standing at position.
  void makePlayer(const Vector3& position) {
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    player->setPosition(position);
    controller = new AIPlayer;
    player->addComponent(controller);
    player->addComponent(new ColliderComp);
    player->getComponent<ColliderComp>()->createCapsule(0.3f, 1.0f);
    body = new KinematicCharacterRigidbodyComp;
    player->addComponent<KinematicCharacterRigidbodyComp>(body);
    EntityManager::get().addEntity(player);
    player->getComponent<ColliderComp>()->init();
    body->init();
  }
  void makeWatch() {
    Entity* e = new Entity;
    e->setName("victory_condition");
    e->setTag("victoryCondition");
    watch = new DemoSceneVictoryCondComp;
    e->addComponent(watch);
    EntityManager::get().addEntity(e);
    watch->init();
    watch->onSceneLoaded();
  }
  void frame() {
    now += kStep;
    GameTimer::get().delta = kStep;
    GameplayManager::get().update();
  }
  struct Heard {
    std::string what;
    float at;
  };
  std::vector<Heard> heard;
  float now = 0.0f;
  Entity* player = nullptr;
  AIPlayer* controller = nullptr;
  KinematicCharacterRigidbodyComp* body = nullptr;
  DemoSceneVictoryCondComp* watch = nullptr;
};

TEST_F(DeathWatch, WhoCountsAsDead) {
  const struct Case {
    float life;
    float y;
    bool dead;
    bool fellOff;
  } cases[] = {
      {300.0f, 0.0f, false, false},
      {0.0f, 0.0f, true, false},
      {300.0f, -5.0f, false, false},  // exactly at the limit: still in the level
      {300.0f, -5.01f, true, true},   // below it with life left
      {0.0f, -9.0f, true, true},
  };
  for (const Case& c : cases) {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    heard.clear();
    makePlayer(Vector3(0, c.y, 0));
    controller->playerLife = c.life;
    makeWatch();
    frame();
    EXPECT_EQ(!heard.empty() && heard[0].what == "dead", c.dead) << c.life << " " << c.y;
    EXPECT_EQ(watch->getState(), c.dead ? "playerDead" : "idle");
    EXPECT_EQ(watch->fellOff, c.fellOff);
  }
}

TEST_F(DeathWatch, RespawnsAtTheLoadPoseOnThePartsTimeline) {
  makePlayer(Vector3(3, 1, -2));
  makeWatch();
  frame();
  ASSERT_TRUE(heard.empty());
  controller->playerLife = 0.0f;
  frame();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].what, "dead");
  const float deadAt = heard[0].at;

  // The body wanders off while the death plays out; then it is held where the scene started.
  body->setTransform(Vector3(8, 1, 8), D3DXQUATERNION(0, 0, 0, 1));
  while (heard.size() < 2 && now < 5.0f) {
    frame();
    if (watch->getState() == "goToLastCheckpoint") manager.stepFrame(kStep);
  }
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].what, "respawn");
  // 2.0 s dead, then 0.2 s holding the body: to the frame of the scripted clock.
  EXPECT_GE(heard[1].at - deadAt, 2.2f - 1e-4f);
  EXPECT_LT(heard[1].at - deadAt, 2.2f + kStep + 1e-4f);
  const Vector3 held = player->getPosition();
  EXPECT_NEAR(held.x, 3.0f, 0.05f);
  EXPECT_NEAR(held.z, -2.0f, 0.05f);
  EXPECT_EQ(watch->getState(), "idle");

  // A second death is watched again (life restored by the player's own reset on the event).
  controller->playerLife = 300.0f;
  frame();
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(DeathWatch, TheScriptsCheckpointGivesPositionAndRotation) {
  makePlayer(Vector3(0, 1, 0));
  makeWatch();
  Entity* marker = new Entity;
  marker->setName("respawn_marker");
  marker->setPosition(Vector3(-5, 1, 5));
  D3DXQUATERNION quarter;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQuaternionRotationAxis(&quarter, &up, 1.5707964f);
  marker->getTransform()->setRotation(quarter);
  EntityManager::get().addEntity(marker);

  LogicController::get().activateCheckPoint("respawn_marker", "respawn_marker");
  EXPECT_EQ(watch->checkpointPosition, Vector3(-5, 1, 5));
  EXPECT_NEAR(watch->checkpointRotation.y, quarter.y, 1e-5f);
  EXPECT_NEAR(watch->checkpointRotation.w, quarter.w, 1e-5f);
  // Unknown names change nothing.
  LogicController::get().activateCheckPoint("nowhere", "respawn_marker");
  EXPECT_EQ(watch->checkpointPosition, Vector3(-5, 1, 5));

  // A check trigger entered leaves the checkpoint alone.
  Event entered(EventNames::TRIGGER_FIRST_ENTER);
  entered.params[CollisionEventKeys::TYPE] = std::string("trigger_check");
  EventDispatcher::get().sendEvent(entered);
  EXPECT_EQ(watch->checkpointPosition, Vector3(-5, 1, 5));
}

TEST_F(DeathWatch, ALevelWithoutPlayerHunOrPoIsWatchedWithoutHarm) {
  makeWatch();
  EXPECT_EQ(watch->playerController, nullptr);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_TRUE(heard.empty());
  // Forced through the death anyway: no character to free from its ragdoll, no body to move.
  watch->changeState("goToLastCheckpoint");
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(watch->getState(), "idle");
}

TEST_F(DeathWatch, EnableVictoryIsAScriptSwitchNothingHereReads) {
  makePlayer(Vector3());
  makeWatch();
  LogicController::get().set("enableVictory", true);
  EXPECT_TRUE(watch->enableVictory);
  frame();
  EXPECT_EQ(watch->getState(), "idle");
  EXPECT_TRUE(heard.empty());
}

// ---- help prompts ----

TEST(AssistancePrompts, NamesByPromptDeviceAndLanguage) {
  using G = GameAssistenceComp;
  const struct Case {
    G::Prompt prompt;
    bool pad;
    const char* language;
    const char* name;
  } cases[] = {
      {G::kChangeCharacter, true, "en", "info_cambio_english"},
      {G::kChangeCharacter, false, "en", "info_cambio_teclado_english"},
      {G::kChangeCharacter, true, "es", "info_cambio"},
      {G::kSmash, false, "es", "info_smash_teclado"},
      {G::kSmash, true, "en", "info_smash_english"},
      {G::kCombat, false, "en", "info_combate_teclado_english"},
      {G::kCombat, true, "fr", "info_combate"},    // any language but "en" has no suffix
      {G::kCombat, false, "EN", "info_combate_teclado"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(G::promptName(c.prompt, c.pad, G::suffixFor(c.language)), c.name) << c.language;
}

// A prompt component whose pad and confirm key the test decides.
class ScriptedAssist : public GameAssistenceComp {
 public:
  bool pad = false;
  bool confirm = false;
  bool fight = false;

 protected:
  bool padConnected() const override { return pad; }
  bool confirmJustPressed() const override { return confirm; }
  bool fightUnderWay() const override { return fight; }
};

class Assistance : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    ptest::install();
    particles.init();
    GameTimer::get().timeScale = 1.0f;
    entity = new Entity;
    entity->setName("game_assist");
    entity->setTag("game_assist");
    assist = new ScriptedAssist;
    assist->languageSuffix = "_english";
    entity->addComponent(assist);
    EntityManager::get().addEntity(entity);
    assist->init();
  }
  void TearDown() override {
    GameTimer::get().timeScale = 1.0f;
    AIManager::get().clear();
    EntityManager::get().clear();
    particles.clear();
  }
  void frame() {
    assist->update();
    particles.update();
    ptest::advance(0.1f);
  }
  // Whether a group of that name is drawn after the last update.
  bool drawn(const std::string& name) const {
    for (const PoolList<ParticleGroupEntry>& list : particles.activeLists)
      for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i]->group->name == name && list.items[i]->alive) return true;
    return false;
  }
  Entity* named(const char* name) {
    Entity* e = new Entity;
    e->setName(name);
    EntityManager::get().addEntity(e);
    return e;
  }
  ParticleSystemManager& particles = ParticleSystemManager::get();
  Entity* entity = nullptr;
  ScriptedAssist* assist = nullptr;
};

TEST_F(Assistance, TouchingTheFirstPieceShowsTheChangePromptForTheDevice) {
  Event touch(EventNames::COLLISION_FIRST_ENTER);
  touch.params[CollisionEventKeys::TARGET] = named("p_basic034");
  touch.params[CollisionEventKeys::OTHER] = named("p_floating_b002");
  EventDispatcher::get().sendEvent(touch);
  frame();
  EXPECT_TRUE(particles.isGroupActive("info_cambio_teclado_english"));
  EXPECT_FALSE(particles.isGroupActive("info_smash_teclado_english"));  // the first piece wins
  EXPECT_EQ(assist->getState(), "idle");

  assist->pad = true;
  Event other(EventNames::COLLISION_FIRST_ENTER);
  other.params[CollisionEventKeys::OTHER] = named("p_floating_b002");  // no target: matches nothing
  EventDispatcher::get().sendEvent(other);
  frame();
  EXPECT_TRUE(particles.isGroupActive("info_smash_english"));
  // One prompt at a time: the combat prompt takes the place of the smash prompt.
  AIManager::get().changeStateOf(static_cast<int>(entity->getId()), "attackOponentsState");
  frame();
  EXPECT_TRUE(particles.isGroupActive("info_combate_english"));
  ParticleGroupComp* smash = particles.findGroup("info_smash_english");
  EXPECT_TRUE(smash == nullptr || !smash->isDrawable());
}

TEST_F(Assistance, ANewPromptTakesTheScreenFromTheShownOneAtOnceWhicheverCameFirst) {
  const int id = static_cast<int>(entity->getId());
  const struct Case {
    const char* first;
    const char* second;
    const char* shown;  // the one prompt drawn in the frame the second is asked for
  } cases[] = {
      {"changePlayerState", "revealPlatofromsState", "info_smash"},
      {"revealPlatofromsState", "changePlayerState", "info_cambio"},
      {"revealPlatofromsState", "attackOponentsState", "info_combate"},
      {"changePlayerState", "attackOponentsState", "info_combate"},
  };
  // The prompts drawn after the last update (the keyboard's, in English).
  auto drawn = [&] {
    std::vector<std::string> shown;
    for (const char* stem : {"info_cambio", "info_smash", "info_combate"}) {
      const std::string name = std::string(stem) + "_teclado_english";
      for (const PoolList<ParticleGroupEntry>& list : particles.activeLists)
        for (uint32_t i = 0; i < list.count; ++i)
          if (list.items[i]->group->name == name && list.items[i]->alive) shown.push_back(stem);
    }
    return shown;
  };
  for (const Case& c : cases) {
    AIManager::get().changeStateOf(id, c.first);
    frame();
    frame();
    ASSERT_EQ(drawn().size(), 1u) << c.first;
    AIManager::get().changeStateOf(id, c.second);
    frame();
    EXPECT_EQ(drawn(), std::vector<std::string>{c.shown}) << c.first << " then " << c.second;
    // Confirmed (a combat prompt), then every prompt's time runs out.
    assist->confirm = true;
    frame();
    assist->confirm = false;
    for (int i = 0; i < 400 && !drawn().empty(); ++i) frame();
    ASSERT_TRUE(drawn().empty());
    for (int i = 0; i < 2; ++i) frame();  // the finished ones go back to the pool and leave the lists
    assist->promptShown = false;
  }

  // A prompt asked for while the combat prompt holds the game follows it once it is confirmed.
  AIManager::get().changeStateOf(id, "attackOponentsState");
  frame();
  Event touch(EventNames::COLLISION_FIRST_ENTER);
  touch.params[CollisionEventKeys::TARGET] = named("p_floating_b002");
  EventDispatcher::get().sendEvent(touch);
  frame();
  EXPECT_EQ(assist->getState(), "attackOponentsState");
  EXPECT_EQ(GameTimer::get().timeScale, 0.0f);
  EXPECT_EQ(drawn(), std::vector<std::string>{"info_combate"});
  assist->confirm = true;
  frame();
  assist->confirm = false;
  frame();
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  EXPECT_EQ(drawn(), std::vector<std::string>{"info_smash"});
}

TEST_F(Assistance, TheCombatPromptFreezesTheGameUntilConfirmedAndOnlyOnce) {
  AIManager::get().changeStateOf(static_cast<int>(entity->getId()), "attackOponentsState");
  frame();
  EXPECT_EQ(GameTimer::get().timeScale, 0.0f);
  EXPECT_TRUE(particles.isGroupActive("info_combate_teclado_english"));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(GameTimer::get().timeScale, 0.0f);
  EXPECT_EQ(assist->getState(), "attackOponentsState");

  assist->confirm = true;
  frame();
  assist->confirm = false;
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  EXPECT_EQ(assist->getState(), "idle");
  ParticleGroupComp* shown = particles.findGroup("info_combate_teclado_english");
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->isPlaying());

  // Asked again in the same scene: frozen and freed within one update, nothing shown.
  AIManager::get().changeStateOf(static_cast<int>(entity->getId()), "attackOponentsState");
  for (int i = 0; i < 200 && particles.isGroupActive("info_combate_teclado_english"); ++i) {
    particles.update();
    ptest::advance(0.1f);
  }
  ASSERT_FALSE(particles.isGroupActive("info_combate_teclado_english"));
  frame();
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  EXPECT_EQ(assist->getState(), "idle");
  EXPECT_FALSE(particles.isGroupActive("info_combate_teclado_english"));
}

TEST_F(Assistance, TheCombatPromptHoldsTheGameOnlyWhileItIsDrawnAndItsTimeRuns) {
  const std::string combat = "info_combate_teclado_english";
  const int id = static_cast<int>(entity->getId());
  // A group of the prompt's name left from before (ended, still listed until the next update)
  // neither stands in for the prompt nor holds the game.
  particles.spawnGroup(combat, false, Vector3(), D3DXQUATERNION(0, 0, 0, 1));
  particles.update();
  ASSERT_EQ(particles.endGroup(combat), 1);
  AIManager::get().changeStateOf(id, "attackOponentsState");
  float held = 0.0f;
  int unseen = 0;
  for (int i = 0; i < 100; ++i) {
    frame();
    if (GameTimer::get().timeScale != 0.0f) break;
    held += 0.1f;
    if (i > 0 && !drawn(combat)) ++unseen;  // shown in the first update, drawn from the next
  }
  EXPECT_EQ(unseen, 0);
  // Left unconfirmed, the game stands still for the prompt's own time, 6.8 s; its picture is still
  // there as the game goes on, and fades out.
  EXPECT_NEAR(held, 6.9f, 0.25f);  // within the 0.1 s steps of the clock
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  EXPECT_EQ(assist->getState(), "idle");
  EXPECT_TRUE(drawn(combat));
  for (int i = 0; i < 30 && drawn(combat); ++i) frame();
  EXPECT_FALSE(drawn(combat));
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
}

TEST_F(Assistance, TheCombatPromptDoesNotComeOnceTheFightHasBegun) {
  assist->fight = true;
  AIManager::get().changeStateOf(static_cast<int>(entity->getId()), "attackOponentsState");
  frame();
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  EXPECT_EQ(assist->getState(), "idle");
  frame();
  EXPECT_FALSE(drawn("info_combate_teclado_english"));
  EXPECT_FALSE(assist->promptShown);
}

}  // namespace
