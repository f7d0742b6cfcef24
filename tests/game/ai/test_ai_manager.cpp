#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AIEnemyInfo.h"
#include "game/ai/AIManager.h"
#include "game/ai/aicontroller.h"
#include "game/ai/bt.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Log.h"

namespace {

// Shared call record, written in call order by every Brain and Tree. It is emptied by SetUp,
// frames() and some tests before the calls they check.
std::vector<std::string> g_log;

class Brain : public aicontroller {
 public:
  explicit Brain(std::string name) : name_(std::move(name)) {}
  void registerStates() override {
    addState("idle", &Brain::idle);
    // "hit" is bound to the same empty function as "idle", so a change to it shows only through
    // getState.
    addState("hit", &Brain::idle);
    changeState("idle");
  }
  void update() override {
    g_log.push_back(name_ + ":" + getState());
    runCurrentState();
  }
  bool onMessage(const std::string& name, EventParams* params) override {
    seenDamage = params->get<int>("damage", -1);
    g_log.push_back(name_ + " got " + name);
    return answer;
  }
  void idle() {}
  int seenDamage = -2;
  bool answer = true;

 private:
  std::string name_;
};

class Tree : public bt {
 public:
  explicit Tree(std::string name) : name_(std::move(name)) {}
  void update() override { g_log.push_back(name_); }
  bool onMessage(std::string name, EventParams* params) override {
    seenDamage = params->get<int>("damage", -1);
    g_log.push_back(name_ + " got " + name);
    return false;
  }
  int seenDamage = -2;

 private:
  std::string name_;
};

// A guardian as the manager sees it: a tree with a life, a ragdoll flag and a group.
class Guardian : public bt, public AIEnemyInfo {
 public:
  float getLife() const override { return life; }
  bool isRagdollActive() const override { return ragdoll; }
  const std::string& getGroupName() const override { return group; }
  // Defaults are full life, standing and no group. The tests set life to zero or below to count
  // the guardian as dead, and set ragdoll so that targeting passes it over.
  float life = 100.0f;
  bool ragdoll = false;
  std::string group;
};

class AIManagerTest : public ::testing::Test {
 protected:
  // Clears the shared state before the manager's init, so init starts from an empty manager and an
  // empty dispatcher. The previous log sink is kept for TearDown to restore.
  void SetUp() override {
    g_log.clear();
    Log::resetOnce();
    previousSink_ = Log::setSink([](LogLevel, const char*) {});
    EventDispatcher::get().clear();
    ai().clear();
    ai().init();
  }
  void TearDown() override {
    ai().clear();
    EventDispatcher::get().clear();
    EntityManager::get().clear();
    Log::setSink(previousSink_);
  }
  static AIManager& ai() { return AIManager::get(); }
  // Runs n manager updates and returns only the calls logged during them.
  std::vector<std::string> frames(int n) {
    g_log.clear();
    for (int i = 0; i < n; ++i) ai().update();
    return g_log;
  }
  Log::Sink previousSink_ = nullptr;
};

using Calls = std::vector<std::string>;

// Each frame updates one active tree and moves the cursor on. The first frame after registering
// reaches T2, then T3, then wraps to T1. Inactive trees are skipped, and with none active nothing
// runs and treeCursor stays put.
TEST_F(AIManagerTest, TreesTakeTurnsOnePerFrame) {
  Tree t1("T1"), t2("T2"), t3("T3");
  for (Tree* t : {&t1, &t2, &t3}) ai().registerBehaviourTree(t);
  EXPECT_EQ(frames(6), (Calls{"T2", "T3", "T1", "T2", "T3", "T1"}));
  t2.deactivate();
  EXPECT_EQ(frames(3), (Calls{"T3", "T1", "T3"}));
  t1.deactivate();
  t3.deactivate();
  const int cursor = ai().treeCursor;
  EXPECT_EQ(frames(2), Calls{});
  EXPECT_EQ(ai().treeCursor, cursor);
}

// The second registerController call adds nothing, so C logs once per frame, and it logs before
// the tree. pauseEnemy stops only the trees, while pause_game stops both controllers and trees
// until resume_game.
TEST_F(AIManagerTest, PausesStopTreesOrEverything) {
  Brain c("C");
  c.registerStates();
  Tree t("T");
  ai().registerController(&c);
  ai().registerController(&c);
  ai().registerBehaviourTree(&t);
  EXPECT_EQ(frames(1), (Calls{"C:idle", "T"}));
  ai().pauseEnemy = true;
  EXPECT_EQ(frames(1), Calls{"C:idle"});
  ai().pauseEnemy = false;
  EventDispatcher::get().sendEvent(Event("pause_game"));
  EXPECT_EQ(frames(2), Calls{});
  EventDispatcher::get().sendEvent(Event("resume_game"));
  EXPECT_EQ(frames(1), (Calls{"C:idle", "T"}));
}

// Messages sent by entity id or by name reach only the entity's first controller and then its
// tree. The call returns the tree's answer (false) even though Brain answers true. Unknown names
// and ids return false.
TEST_F(AIManagerTest, MessagesAndStatesGoByEntity) {
  auto* enemy = new Entity;
  enemy->setName("guardian");
  auto* first = new Brain("first");
  auto* second = new Brain("second");
  auto* tree = new Tree("tree");
  enemy->addComponent("first", first);
  enemy->addComponent("second", second);
  enemy->addComponent("tree", tree);
  EntityManager::get().addEntity(enemy);
  first->registerStates();
  second->registerStates();
  for (Brain* b : {first, second}) ai().registerController(b);
  ai().registerBehaviourTree(tree);
  const int id = static_cast<int>(enemy->getId());

  // Both controllers run; messages go to the first, then to the tree, whose answer wins.
  EXPECT_EQ(frames(1), (Calls{"first:idle", "second:idle", "tree"}));
  EventParams hit;
  hit["damage"] = 25;
  g_log.clear();
  EXPECT_FALSE(ai().sendMessage(id, "processImpact", &hit));
  EXPECT_EQ(g_log, (Calls{"first got processImpact", "tree got processImpact"}));
  EXPECT_EQ(tree->seenDamage, 25);
  // With enemyLife cleared, the tree is handed damage 0 while the controller still sees 25.
  ai().enemyLife = false;
  EXPECT_FALSE(ai().sendMessageTo("guardian", "processImpact", &hit));
  EXPECT_EQ(first->seenDamage, 25);  // the controller saw it before the change
  EXPECT_EQ(tree->seenDamage, 0);
  EXPECT_FALSE(ai().sendMessageTo("nobody", "processImpact", &hit));
  EXPECT_FALSE(ai().sendMessage(id + 1000, "processImpact", &hit));

  // Only the first controller's state changes; the unknown name leaves it at "hit".
  ai().changeStateOf(id, "hit");
  ai().changeStateOf(id, "no such state");  // reported, ignored
  EXPECT_EQ(first->getState(), "hit");
  EXPECT_EQ(second->getState(), "idle");

  // A removed component leaves no pointer behind.
  enemy->removeComponent("first");
  // Removing "first" drops it from the manager, leaving the second controller, and messages now
  // reach only the tree.
  EXPECT_EQ(ai().getControllers().size(), 1u);
  g_log.clear();
  EXPECT_FALSE(ai().sendMessage(id, "ping", &hit));
  EXPECT_EQ(g_log, Calls{"tree got ping"});
  // An entity that is leaving: its components are marked and go at the next update.
  enemy->markForRemoval();
  EXPECT_EQ(frames(1), Calls{});
  EXPECT_TRUE(ai().getControllers().empty());
  EXPECT_TRUE(ai().getTrees().empty());
}

// An unclaimed slot reads -1, and a claim on a held slot is ignored (4 stays, 9 is refused). Once
// the slot is set back to -1 a new claim takes it, and clear() forgets every slot.
TEST_F(AIManagerTest, AttackSlotsHandOver) {
  EXPECT_EQ(ai().getAttackSlot("slotRequired"), -1);
  ai().claimAttackSlot("slotRequired", 4);
  ai().claimAttackSlot("slotRequired", 9);
  EXPECT_EQ(ai().getAttackSlot("slotRequired"), 4);
  ai().attackSlots["slotRequired"] = -1;
  ai().claimAttackSlot("slotRequired", 9);
  EXPECT_EQ(ai().getAttackSlot("slotRequired"), 9);
  ai().clear();
  EXPECT_EQ(ai().getAttackSlot("slotRequired"), -1);
}

// focusAngle is checked as 0.5235988, pi/6, so the angle comes out in radians. A file that cannot
// be loaded returns false and keeps the values already set.
TEST_F(AIManagerTest, CombatFileGivesRadiansAndAMissingFileKeepsValues) {
  EXPECT_TRUE(ai().loadCombatParameters("tests/data/ai/AICombat.xml"));
  EXPECT_EQ(ai().focusAngle, 0.5235988f);
  EXPECT_EQ(ai().colliderRadius, 0.5f);
  EXPECT_EQ(ai().colliderSpeed, 1.0f);
  EXPECT_FALSE(ai().loadCombatParameters("tests/data/ai/none.xml"));
  EXPECT_EQ(ai().focusAngle, 0.5235988f);
  // The game's own file reads.
  EXPECT_TRUE(ai().loadCombatParameters("data/IA/AICombat.xml"));
}

// Builds an "enemy"-tagged entity on the ground plane with a Guardian in the group and registers
// it as a behaviour tree; out, if given, receives the guardian.
Entity* addEnemy(const std::string& group, float x, float z, Guardian** out = nullptr) {
  auto* e = new Entity;
  e->setTag("enemy");
  e->setPosition(Vector3(x, 0.0f, z));
  auto* g = new Guardian;
  g->group = group;
  e->addComponent("BTGuardian", g);
  EntityManager::get().addEntity(e);
  AIManager::get().registerBehaviourTree(g);
  if (out != nullptr) *out = g;
  return e;
}

// The player entity is tagged "player" and keeps its default position.
Entity* addPlayer() {
  auto* p = new Entity;
  p->setTag("player");
  EntityManager::get().addEntity(p);
  return p;
}

// combat_ended fires once per group, when no member has life above zero. It names the group and
// targets the entity of that name, or null when there is none, as for "cave". The third "arena"
// death sends nothing more, and lastEndedGroup holds the latest group.
TEST_F(AIManagerTest, LastEnemyOfAGroupEndsItsCombatOnce) {
  Guardian *a = nullptr, *b = nullptr, *c = nullptr;
  addEnemy("arena", 0, 0, &a);
  addEnemy("arena", 1, 0, &b);
  addEnemy("cave", 2, 0, &c);
  auto* arena = new Entity;
  arena->setName("arena");
  EntityManager::get().addEntity(arena);
  std::vector<std::pair<std::string, Entity*>> ended;
  EventDispatcher::get().subscribe("combat_ended",
                                   [&](Event& e) {
                                     ended.emplace_back(e.params.get("type", ""),
                                                        e.params.get<Entity*>("target", nullptr));
                                   },
                                   1);
  auto dead = [](const std::string& group) {
    Event e("enemy_dead");
    e.params["origin"] = group;
    EventDispatcher::get().sendEvent(e);
  };
  a->life = 0.0f;
  dead("arena");
  EXPECT_TRUE(ended.empty());  // b still stands
  b->life = -5.0f;
  dead("arena");
  dead("arena");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], std::make_pair(std::string("arena"), arena));
  c->life = 0.0f;
  dead("cave");
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[1], std::make_pair(std::string("cave"), static_cast<Entity*>(nullptr)));
  EXPECT_EQ(ai().lastEndedGroup, "cave");
}

// With the player at the origin, enemies at distances 1 and 2 are near but the one at 9 is not, so
// only two count and multiSmash stays false. Moving it to 4.5 makes three, which sets multiSmash,
// and smashCount reads 0 afterwards.
TEST_F(AIManagerTest, SmashAmongMoreThanTwoEnemiesSetsMultiSmash) {
  addPlayer();
  addEnemy("g", 1, 0);
  addEnemy("g", 0, 2);
  Entity* far = addEnemy("g", 0, 9);
  EventDispatcher::get().sendEvent(Event("smash_start"));
  EXPECT_FALSE(ai().multiSmash);
  far->setPosition(Vector3(0, 0, -4.5f));
  EventDispatcher::get().sendEvent(Event("smash_start"));
  EXPECT_TRUE(ai().multiSmash);
  EXPECT_EQ(ai().smashCount, 0);
}

// The enemy straight ahead at 2 is picked over the one to the side, and the one at 3.5 is out of
// reach. A ragdolled enemy is passed over, so the side one wins, and moving the player 40 away
// leaves no enemy near or in front.
TEST_F(AIManagerTest, TargetQueriesPickTheNearestStandingEnemy) {
  Entity* player = addPlayer();  // at the origin, facing +z
  EXPECT_EQ(ai().getEnemyInFront(), nullptr);
  Guardian* ahead = nullptr;
  Entity* front = addEnemy("g", 0.0f, 2.0f, &ahead);
  Entity* side = addEnemy("g", 2.0f, 0.5f);
  addEnemy("g", 0.0f, 3.5f);  // out of reach
  EXPECT_EQ(ai().getEnemyInFront(), front);
  ahead->ragdoll = true;
  EXPECT_EQ(ai().getEnemyInFront(), side);
  EXPECT_TRUE(ai().isAnyEnemyNear());
  player->setPosition(Vector3(40.0f, 0.0f, 0.0f));
  EXPECT_FALSE(ai().isAnyEnemyNear());
  EXPECT_EQ(ai().getEnemyInFront(), nullptr);
}

}  // namespace
