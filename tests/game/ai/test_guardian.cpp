// The guardian enemy with a real Bullet world and the generated "enemy" model:
// its tree as built, its choices by distance, angle and attacker slot, the
// hand-over of a slot, its shield and attack cycles on a scripted clock, and a
// hit through impact, ragdoll and death with the events the level hears.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIMovementGuardian.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/ai/btnodeDecorator.h"
#include "game/animation/MeshConverter.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameplayManager.h"
#include "game/core/RandomGenerator.h"
#include "game/effects/EnemyRenderController.h"
#include "game/gameplay/EnemyBuilders.h"
#include "game/gameplay/builders/PlayerBuilders.h"
#include "game/physics/DynamicCharacterRigidbodyComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "platform/base/Random.h"
#include "tests/game/physics/RagdollFixture.h"

namespace {

// What the player's body is told: every "processImpact" that reaches it.
class Struck : public aicontroller {
 public:
  bool onMessage(const std::string& name, EventParams*) override {
    if (name == "processImpact") ++hits;
    return true;
  }
  int hits = 0;
};

uint32_t g_ms = 0;
uint32_t fakeClock() { return g_ms; }

class Guardian : public RagdollFixture {
 protected:
  void SetUp() override {
    RagdollFixture::SetUp();
    if (scratch.empty()) return;
    for (const char* folder : {"IA", "gameplay"})
      std::filesystem::create_directory_symlink(repo + "/data/" + folder, scratch + "/data/" + folder);
    g_ms = 5000;
    GameTimer::get() = GameTimer(&fakeClock);
    GameTimer::get().delta = kDt;
    platform::srand(1);
    IntRandomGenerator::get().setSeed(7);
    AIManager::get().clear();
    AIManager::get().init();
    // The arena floor: its top a little above the fixture's floor, so the ground probes find it.
    addBox("arena", Vector3(0, 0, 0), Vector3(30, 0.05f, 30), 0.0f);
    playerEntity = new Entity;
    playerEntity->setName("player");
    playerEntity->setTag("player");
    playerEntity->getTransform()->setPosition(Vector3(0, 0.05f, 30));
    player = new AIPlayer;
    playerEntity->addComponent(player);
    player->resetFields();
    EntityManager::get().addEntity(playerEntity);
    EventDispatcher::get().subscribe("*", [this](Event& e) { heard.push_back(e); }, listenerKey(this));
  }
  void TearDown() override {
    if (scratch.empty()) return;
    EventDispatcher::get().unsubscribe("*", listenerKey(this));
    EntityManager::get().clear();
    AIManager::get().clear();
    GameplayManager::get().clear();
    GameTimer::get() = GameTimer();
    RagdollFixture::TearDown();
  }

  /// A guardian as the "enemy" builder leaves it (without its drawing), loaded into the level: a statue.
  BTGuardian* makeGuardian(const std::string& name, const Vector3& position) {
    auto* e = new Entity;
    e->setName(name);
    e->setTag("enemy");
    e->getTransform()->setPosition(position);
    auto* body = new DynamicCharacterRigidbodyComp;
    body->deactivate();
    e->addComponent(body);
    auto* collider = new ColliderComp;
    shapeGuardianCapsule(collider, meshBounds("enemy"));
    e->addComponent(collider);
    e->addComponent(new AttacksComp);
    auto* anim = new AnimationComp;
    anim->createCoreModel("enemy");
    anim->loadAnimationParams("enemy");
    anim->createModelInstance();
    anim->playCycle("statue", true, 0.0f, 0.0f);
    e->addComponent(anim);
    auto* ragdoll = new RagdollComp;
    ragdoll->setRagdollName("guardian");
    ragdoll->deactivate();
    e->addComponent(ragdoll);
    auto* controller = new RagdollControllerComp;
    controller->setRecoveryEnabled(false);
    controller->deactivate();
    e->addComponent(controller);
    auto* tree = new BTGuardian;
    tree->deactivate();
    e->addComponent(tree);
    auto* movement = new AIMovementGuardian;
    movement->deactivate();
    e->addComponent(movement);
    attachEnemyLook(e);
    EntityManager::get().addEntity(e);
    e->init();
    Event loaded(EventNames::SCENE_LOADED);
    tree->onSceneLoadedEvent(loaded);
    return tree;
  }
  /// The bounds of the model's render mesh, as the builders read them (null when it has none).
  static const AABB* meshBounds(const std::string& model) {
    AnimationComp loader;
    loader.createCoreModel(model);
    if (!loader.createModel()) return nullptr;
    const Mesh* mesh = MeshManager::get().getMesh(model);
    return mesh != nullptr && !mesh->getBounds().isEmpty() ? &mesh->getBounds() : nullptr;
  }
  /// Gives the player the body the level gives it: the capsule around hun's mesh.
  KinematicCharacterRigidbodyComp* givePlayerItsBody() {
    const AABB* bounds = meshBounds("hun");
    if (bounds == nullptr) return nullptr;
    float radius = 0.0f, height = 0.0f;
    Vector3 offset;
    playerCapsuleFromBounds(MeshConverter::standingBounds(*bounds), radius, height, offset);
    auto* collider = new ColliderComp;
    collider->createCapsule(radius, height);
    collider->offsetTranslation = offset;
    playerEntity->addComponent(collider);
    auto* body = new KinematicCharacterRigidbodyComp;
    playerEntity->addComponent(body);
    collider->init();
    body->init();
    return body;
  }
  /// Wakes the guardian and lets its one-second pause pass.
  void wake(BTGuardian* g) {
    g->getOwner()->enable();
    static_cast<btnodeDecorator*>(g->findNode("wakeUp"))->done = true;
    g->clearCurrentNode();
  }
  /// Puts the player at the distance and angle (radians, positive to the left) from the guardian.
  void placePlayer(BTGuardian* g, float distance, float angle) {
    const TransformComp* t = g->getOwner()->getTransform();
    const Vector3 at = t->getPosition() + t->getFront() * (distance * std::cos(angle)) +
                       t->getLeft() * (distance * std::sin(angle));
    playerEntity->getTransform()->setPosition(at);
  }
  /// One frame in the level's order: the clock, the animation, the AI, the gameplay list, physics.
  void frame(float dt = kDt) {
    g_ms += static_cast<uint32_t>(dt * 1000.0f);
    GameTimer::get().delta = dt;
    for (Entity* e : EntityManager::get().getEntities())
      if (auto* a = e->getComponent<AnimationComp>(); a != nullptr && a->isActive()) a->update();
    AIManager::get().update();
    GameplayManager::get().update();
    manager.stepFrame(dt);
    EntityManager::get().update();
  }
  static EnemyRenderController* lookOf(BTGuardian* g) {
    return g->getOwner()->getComponent<EnemyRenderController>();
  }
  std::vector<std::string> heardNames() const {
    std::vector<std::string> names;
    for (const Event& e : heard)
      if (e.name.rfind("enemy_", 0) == 0 || e.name == "combat_ended") names.push_back(e.name);
    return names;
  }

  Entity* playerEntity = nullptr;
  AIPlayer* player = nullptr;
  std::vector<Event> heard;
};

TEST_F(Guardian, BuildsItsTreeNodeByNode) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  struct Row {
    const char* name;
    int kind;
    const char* parent;
  };
  const int R = BT_RANDOM, S = BT_SEQUENCE, P = BT_PRIORITY, A = BT_ACTION, D = BT_DECORATOR;
  const Row rows[] = {
      {"root", P, ""}, {"wakeUp", D, "root"}, {"waitOnWakeUp", A, "wakeUp"}, {"activateRagdoll", D, "root"},
      {"ragdollSeq", S, "activateRagdoll"}, {"recoveryRagdoll", A, "ragdollSeq"}, {"endRagdoll", A, "ragdollSeq"},
      {"processImpact", D, "root"}, {"deadOrImpact", P, "processImpact"}, {"death", S, "deadOrImpact"},
      {"startDeath", A, "death"}, {"dying", A, "death"}, {"endDeath", A, "death"}, {"impact", S, "deadOrImpact"},
      {"processDamage", A, "impact"}, {"impactDamage", P, "impact"}, {"sideLowImpact", P, "impactDamage"},
      {"lowFrontImpact", A, "sideLowImpact"}, {"lowBackImpact", A, "sideLowImpact"},
      {"sideHighImpact", P, "impactDamage"}, {"highFrontImpact", A, "sideHighImpact"},
      {"highBackImpact", A, "sideHighImpact"}, {"ragdollImpactSeq", S, "impactDamage"},
      {"activeRagdoll", A, "ragdollImpactSeq"}, {"wiatingRagdollRecovery", A, "ragdollImpactSeq"},
      {"pauseAnimation", A, "impact"}, {"impactAnimation", A, "impact"}, {"rotateToImpact", A, "impact"},
      {"dieFalling", A, "root"}, {"requestSlot", A, "root"}, {"attackOrChase", P, "root"},
      {"giveSlot", A, "attackOrChase"}, {"rotateByEnemy", A, "attackOrChase"}, {"attackOrRotate", P, "attackOrChase"},
      {"removeShieldOrAttack", P, "attackOrRotate"}, {"shieldOff", A, "removeShieldOrAttack"},
      {"selectAttackOrDefense", R, "removeShieldOrAttack"}, {"defense", A, "selectAttackOrDefense"},
      {"shieldAttack", S, "selectAttackOrDefense"}, {"shieldHit", A, "shieldAttack"},
      {"fightingShield", A, "shieldAttack"}, {"shieldEnd", A, "shieldAttack"}, {"shieldOnOrAttack", P, "attackOrRotate"},
      {"shieldOn", A, "shieldOnOrAttack"}, {"nearAttack", S, "shieldOnOrAttack"}, {"selectCloseAttack", R, "nearAttack"},
      {"clawsAttack", A, "selectCloseAttack"}, {"punchAttack", A, "selectCloseAttack"},
      {"bellyAttack", A, "selectCloseAttack"}, {"fightingNear", A, "nearAttack"}, {"fightingNearEnd", A, "nearAttack"},
      {"stayBack", S, "attackOrChase"}, {"getSlot", A, "stayBack"}, {"getMovementTime", A, "stayBack"},
      {"moveBackOrOrbit", P, "stayBack"}, {"selectOrbitSide", R, "moveBackOrOrbit"}, {"orbitLeft", A, "selectOrbitSide"},
      {"orbitRight", A, "selectOrbitSide"}, {"idleStay", A, "selectOrbitSide"}, {"runAway", A, "selectOrbitSide"},
      {"freeSlotOnChase", A, "attackOrChase"}, {"rotateToPlayer", A, "attackOrChase"}, {"chase", A, "attackOrChase"},
      {"idleWar", A, "attackOrChase"}, {"attackOrNothing", P, "root"}, {"attackReactionSeq", S, "attackOrNothing"},
      {"rotateToImpactOnReaction", A, "attackReactionSeq"}, {"attackRandom", R, "attackReactionSeq"},
      {"attack_A", A, "attackRandom"}, {"attack_B", A, "attackRandom"}, {"attack_C", A, "attackRandom"},
      {"fightingReaction", A, "attackReactionSeq"}, {"fightingReactionEnd", A, "attackReactionSeq"},
      {"resetReactionParams", A, "attackReactionSeq"}, {"randomMoveSeq", S, "attackOrNothing"},
      {"setRandomTime", A, "randomMoveSeq"}, {"moveRandom", R, "randomMoveSeq"}, {"move", A, "moveRandom"},
      {"rotateLeft", A, "moveRandom"}, {"rotateRight", A, "moveRandom"}, {"stay", A, "moveRandom"},
      {"returnToGate", P, "root"}, {"freeSlot", A, "returnToGate"}, {"goToGate", S, "returnToGate"},
      {"wait", A, "goToGate"}, {"rotateToGate", A, "goToGate"}, {"moveToGate", A, "goToGate"},
      {"rotateToInitialFront", A, "goToGate"}, {"idle", A, "root"},
  };
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 89u);
  EXPECT_EQ(g->getTreeName(), "guardian");
  EXPECT_EQ(g->getRoot(), g->findNode("root"));
  // Children in the table's order, so each parent's list is the rows naming it, in turn.
  std::map<std::string, std::vector<std::string>> children;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Ibtnode* n = g->findNode(r.name);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, r.kind);
    EXPECT_EQ(n->parent ? n->parent->name : std::string(), r.parent);
    if (*r.parent) children[r.parent].push_back(r.name);
  }
  for (const auto& [parent, names] : children) {
    std::vector<std::string> built;
    for (const Ibtnode* c : g->findNode(parent)->children) built.push_back(c->name);
    EXPECT_EQ(built, names) << parent;
  }
  const std::pair<const char*, int> weights[] = {
      {"defense", 90}, {"shieldAttack", 10}, {"clawsAttack", 50}, {"punchAttack", 20}, {"bellyAttack", 30},
      {"orbitLeft", 20}, {"orbitRight", 20}, {"idleStay", 40}, {"runAway", 20}, {"attack_A", 40},
      {"attack_B", 20}, {"attack_C", 20}, {"move", 20}, {"rotateLeft", 20}, {"rotateRight", 20}, {"stay", 40}};
  for (const auto& [name, weight] : weights) EXPECT_EQ(g->findNode(name)->weight, weight) << name;
  const auto* wakeUp = static_cast<const btnodeDecorator*>(g->findNode("wakeUp"));
  EXPECT_FALSE(wakeUp->done);
  EXPECT_TRUE(wakeUp->runOnce);
  for (const char* armed : {"activateRagdoll", "processImpact"}) {
    const auto* d = static_cast<const btnodeDecorator*>(g->findNode(armed));
    EXPECT_TRUE(d->done) << armed;
    EXPECT_FALSE(d->runOnce) << armed;
  }
}

TEST_F(Guardian, StandsAsAStatueUntilWokenThenPausesOneSecond) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  EXPECT_EQ(g->getGroupName(), "arena");
  EXPECT_FALSE(g->isActive());
  EXPECT_FALSE(g->getOwner()->getComponent<AnimationComp>()->isActive());
  EnemyRenderController* look = lookOf(g);
  EXPECT_EQ(look->fadeDirection, 0);  // stone
  g->getOwner()->enable();
  EXPECT_TRUE(g->isActive());
  EXPECT_TRUE(g->holdsSlot());  // a slot was free at waking
  // Waking brings its living look over 1.5 s.
  EXPECT_EQ(look->fadeDirection, 1);
  EXPECT_FLOAT_EQ(look->fadeDuration, 1.5f);
  placePlayer(g, 3.0f, 0.0f);
  int paused = 0;
  while (g->getCurrentActionName() != "chase" && paused < 200) {
    frame();
    if (g->getCurrentActionName() == "waitOnWakeUp") ++paused;
  }
  // One second of frame deltas, then the tree decides: the player is 3.0 ahead.
  EXPECT_NEAR(paused * kDt, 1.0f, 2 * kDt);
  EXPECT_EQ(g->getOwner()->getComponent<AIMovementGuardian>()->getState(), "run");
}

TEST_F(Guardian, DecidesByDistanceAngleAndSlot) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  const int other = 990;
  struct Case {
    const char* what;
    float distance, angle;
    bool slot;          // holds one of the player's slots (else the three are taken by others)
    bool cooldownOver;
    std::set<std::string> actions;
    const char* movement;
  } cases[] = {
      {"far beyond sight, at the post", 45.0f, 0.0f, true, true, {"idle"}, "idle"},
      {"ahead out of reach", 3.0f, 0.0f, true, true, {"chase"}, "run"},
      {"in reach, facing", 2.6f, 0.0f, true, true, {"clawsAttack", "punchAttack", "bellyAttack"}, "idle"},
      {"in reach, 0.3 rad to the left", 2.6f, 0.3f, true, true, {"rotateToPlayer"}, "rotateToPlayer"},
      {"in reach, 0.3 rad to the right", 2.6f, -0.3f, true, true, {"rotateToPlayer"}, "rotateToPlayer"},
      {"in reach, within 0.2 rad, cooling down", 2.6f, 0.15f, true, false, {"idleWar"}, "idle"},
      {"near without a slot", 4.0f, 0.0f, false, true, {"getSlot"}, "idle"},
      {"beyond 5.2 without a slot", 6.0f, 0.0f, false, true, {"chase"}, "run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g->resetParams();
    g->timeSinceShield = 0.0f;
    g->clearCurrentNode();
    player->attackerSlots = c.slot ? std::vector<int>{static_cast<int>(g->getOwnerId()), -1, -1}
                                   : std::vector<int>{other, other + 1, other + 2};
    g->attackReady = c.cooldownOver;
    g->attackCooldown = c.cooldownOver ? 2.0f : 0.0f;
    placePlayer(g, c.distance, c.angle);
    g->update();
    EXPECT_TRUE(c.actions.count(g->getCurrentActionName())) << g->getCurrentActionName();
    EXPECT_EQ(g->movementRequest, c.movement);
  }
}

TEST_F(Guardian, AttackDrawsFollowTheirWeightsFromAFixedStart) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 2.0f, 0.0f);
  std::map<std::string, int> picks;
  for (int i = 0; i < 60; ++i) {
    g_ms = 5000 + 1000 * static_cast<uint32_t>(i);  // one draw per whole second of game time
    g->resetParams();
    g->timeSinceShield = 0.0f;
    g->attackCooldown = 2.0f;
    player->attackerSlots = {static_cast<int>(g->getOwnerId()), -1, -1};
    g->clearCurrentNode();
    g->update();
    ++picks[g->getCurrentActionName()];
    g->getOwner()->getComponent<AnimationComp>()->clearActions();
  }
  // 50 : 20 : 30 over targets 10 to 90 in steps of ten: claws 5, punch 2, belly 2 of every nine.
  EXPECT_EQ(picks.size(), 3u);
  EXPECT_GT(picks["clawsAttack"], picks["punchAttack"]);
  EXPECT_GT(picks["clawsAttack"], picks["bellyAttack"]);
  EXPECT_EQ(picks["clawsAttack"] + picks["punchAttack"] + picks["bellyAttack"], 60);
}

TEST_F(Guardian, AHolderWhoseLifeIsGoneLeavesItsSlotTheNextFrame) {
  BTGuardian* a = makeGuardian("a", Vector3(-1.5f, 0.05f, 0));
  wake(a);
  const int aId = static_cast<int>(a->getOwnerId());
  for (float life : {150.0f, 0.5f, 0.0f, -20.0f}) {
    player->attackerSlots = {aId, -1, -1};
    a->life = life;
    player->update();
    EXPECT_EQ(player->attackerSlots[0], life > 0.0f ? aId : -1) << life;
  }
  a->life = 150.0f;
}

TEST_F(Guardian, ASlotHolderHandsItsSlotToAGuardianThatAskedForOne) {
  BTGuardian* a = makeGuardian("a", Vector3(-1.5f, 0.05f, 0));
  BTGuardian* b = makeGuardian("b", Vector3(1.5f, 0.05f, 0));
  wake(a);
  player->attackerSlots = {static_cast<int>(a->getOwnerId()), 801, 802};
  wake(b);
  EXPECT_FALSE(b->holdsSlot());  // all three taken
  playerEntity->getTransform()->setPosition(Vector3(0, 0.05f, 3.5f));
  AIManager& ai = AIManager::get();
  const int aId = static_cast<int>(a->getOwnerId()), bId = static_cast<int>(b->getOwnerId());

  // b is hit while every slot is taken: it asks for one.
  b->reactionPending = true;
  b->update();
  EXPECT_EQ(b->getCurrentActionName(), "requestSlot");
  EXPECT_EQ(ai.getAttackSlot("slotRequired"), bId);
  // a sees the request and the free "givenSlot": it leaves its slot for b.
  a->update();
  EXPECT_EQ(a->getCurrentActionName(), "giveSlot");
  EXPECT_FALSE(a->holdsSlot());
  EXPECT_EQ(ai.getAttackSlot("givenSlot"), aId);
  // b takes it in its next "getSlot", and both tokens are free again.
  b->reactionPending = false;
  b->clearCurrentNode();
  b->update();
  EXPECT_EQ(b->getCurrentActionName(), "getSlot");
  EXPECT_TRUE(b->holdsSlot());
  EXPECT_EQ(ai.getAttackSlot("slotRequired"), -1);
  EXPECT_EQ(ai.getAttackSlot("givenSlot"), -1);
}

TEST_F(Guardian, ChasingTooLongGivesTheSlotUp) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 20.0f, 0.0f);
  int updates = 0;
  while (g->holdsSlot() && updates < 400) {
    placePlayer(g, 20.0f, 0.0f);  // the player keeps ahead, out of reach
    g->update();
    ++updates;
  }
  EXPECT_EQ(updates, 241);  // 240 consecutive chasing updates, then "freeSlotOnChase"
  EXPECT_EQ(g->getCurrentActionName(), "freeSlotOnChase");
}

TEST_F(Guardian, ShieldAndAttackCyclesOnTheClock) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 2.0f, 0.0f);
  AnimationComp* anim = g->getOwner()->getComponent<AnimationComp>();
  g->attackCooldown = 2.0f;
  g->timeSinceShield = 11.0f;  // the shield is due
  std::vector<std::string> seen;
  float attacksAt[2] = {-1.0f, -1.0f};
  int attacks = 0;
  float t = 0.0f;
  for (int i = 0; i < 60 * 12; ++i) {
    placePlayer(g, 2.0f, 0.0f);
    frame();
    t += kDt;
    const std::string& a = g->getCurrentActionName();
    if (seen.empty() || seen.back() != a) {
      seen.push_back(a);
      if ((a == "clawsAttack" || a == "punchAttack" || a == "bellyAttack" || a == "shieldHit") && attacks < 2)
        attacksAt[attacks++] = t;
    }
  }
  auto saw = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
  // Raised first, held behind (defense) until more than 6 s, then lowered.
  ASSERT_TRUE(saw("shieldOn")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(saw("defense"));
  EXPECT_TRUE(saw("shieldOff") || saw("shieldHit")) << ::testing::PrintToString(seen);
  // Attacks follow their blows through, and 1.8 s of cooldown lie between two of them.
  ASSERT_EQ(attacks, 2) << ::testing::PrintToString(seen);
  EXPECT_GT(attacksAt[1] - attacksAt[0], 1.8f);
  EXPECT_TRUE(saw("fightingNear") || saw("fightingShield"));
  (void)anim;
}

TEST_F(Guardian, AHitPlaysItsImpactThenAFatalOneThrowsTheRagdollAndKills) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 50.0f, 0.0f);  // out of sight: the guardian stays at its post, facing the same way
  frames(10);
  auto hit = [&](int damage, int type, const Vector3& dir) {
    EventParams p;
    p["damage"] = damage;
    p["damageType"] = type;
    p["damageDir"] = dir;
    p["force"] = Vector3(0, 2, -6);
    p["isUnlockType"] = false;
    p["contactPos"] = Vector3(0, 1, 0.5f);
    return AIManager::get().sendMessage(static_cast<int>(g->getOwnerId()), "processImpact", &p);
  };
  struct Case {
    int type;
    Vector3 dir;  // the blow's travel: against the facing (0, 0, -1) is from the front
    const char* reaction;
  } cases[] = {
      {1, Vector3(0, 0, -1), "lowFrontImpact"},
      {1, Vector3(0, 0, 1), "lowBackImpact"},
      {2, Vector3(0, 0, -1), "highFrontImpact"},
      {2, Vector3(0, 0, 1), "highBackImpact"},
      {7, Vector3(0, 0, -1), "lowFrontImpact"},  // an unknown type is taken as a low blow
  };
  float life = 150.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(hit(10, c.type, c.dir));
    std::vector<std::string> seen;
    for (int i = 0; i < 90; ++i) {
      frame();
      const std::string& a = g->getCurrentActionName();
      if (seen.empty() || seen.back() != a) seen.push_back(a);
    }
    life -= 10.0f;
    EXPECT_FLOAT_EQ(g->life, life);
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.reaction), seen.end()) << ::testing::PrintToString(seen);
    // The reaction ran to its end: the tree went back to deciding.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "rotateToImpact"), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_NE(g->getCurrentActionName(), "impactDamage");
  }

  // A fatal hit: exactly the life that is left.
  heard.clear();
  ASSERT_TRUE(hit(static_cast<int>(life), 1, Vector3(0, 0, -1)));
  RagdollComp* ragdoll = g->getOwner()->getComponent<RagdollComp>();
  EnemyRenderController* look = lookOf(g);
  bool thrown = false, crumbling = false;
  int n = 0;
  for (; n < 60 * 20 && g->getOwner()->isEnabled(); ++n) {
    frame();
    thrown = thrown || ragdoll->isRagdollActive();
    crumbling = crumbling || look->modeOn;
  }
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(crumbling);
  EXPECT_FALSE(g->getOwner()->isEnabled());
  EXPECT_FLOAT_EQ(g->life, 0.0f);
  const std::vector<std::string> expected = {"enemy_start_dying", "enemy_dead", "combat_ended"};
  EXPECT_EQ(heardNames(), expected);
  for (const Event& e : heard) {
    if (e.name == "enemy_start_dying" || e.name == "enemy_dead") {
      EXPECT_EQ(e.params.get<Entity*>("target", nullptr), g->getOwner());
      EXPECT_EQ(e.params.get("origin", ""), "arena");
    }
    if (e.name == "combat_ended") {
      EXPECT_EQ(e.params.get("type", ""), "arena");
    }
  }
}

TEST_F(Guardian, ARagdollHitThrowsItAndTheFireflysTriggerRaisesIt) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 2.0f, 0.0f);
  frames(10);
  EventParams p;
  p["damage"] = 20;
  p["damageType"] = 3;
  p["damageDir"] = Vector3(0, 0, -1);
  p["force"] = Vector3(0, 1, -3);
  heard.clear();
  ASSERT_TRUE(g->onMessage("processImpact", &p));
  EXPECT_FALSE(g->onMessage("processImpact", &p));  // lying: further hits are ignored
  RagdollControllerComp* controller = g->getOwner()->getComponent<RagdollControllerComp>();
  int n = 0;
  for (; n < 60 * 10 && !controller->isRagdollAtRest(); ++n) frame();
  ASSERT_TRUE(controller->isRagdollAtRest());
  EXPECT_TRUE(g->ragdollActive);
  EXPECT_EQ(g->getCurrentActionName(), "wiatingRagdollRecovery");
  EXPECT_EQ(heardNames(), std::vector<std::string>{"enemy_on_ragdoll"});
  EnemyRenderController* look = lookOf(g);
  EXPECT_EQ(look->fadeDirection, 0);  // thrown: back to stone over 0.8 s
  EXPECT_FLOAT_EQ(look->fadeDuration, 0.8f);
  // What the firefly does once the body rests.
  controller->forceRecover();
  g->triggerNode("activateRagdoll");
  for (n = 0; n < 60 * 12 && g->ragdollActive; ++n) frame();
  EXPECT_LT(n, 180) << g->getCurrentActionName();
  EXPECT_FALSE(g->ragdollActive);
  EXPECT_TRUE(g->getOwner()->isEnabled());
  EXPECT_TRUE(g->reactionPending);
  EXPECT_FLOAT_EQ(g->life, 130.0f);
  EXPECT_EQ(look->fadeDirection, 1);  // raised: alive again over 1.5 s
  EXPECT_FLOAT_EQ(look->fadeDuration, 1.5f);
  EXPECT_FALSE(look->modeOn);
}

TEST_F(Guardian, AHitAbandoningABlowTakesItsCollidersAndTrailsAway) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 2.0f, 0.0f);
  g->timeSinceShield = 0.0f;
  g->attackCooldown = 2.0f;
  AttacksComp* attacks = g->getOwner()->getComponent<AttacksComp>();
  auto spawned = [&]() {
    int count = 0;
    for (const auto& [name, info] : attacks->getAttacks())
      for (const ColliderInfo& c : info.colliders) count += c.spawned ? 1 : 0;
    return count;
  };
  int n = 0;
  for (; n < 300 && spawned() == 0; ++n) {
    placePlayer(g, 2.0f, 0.0f);
    frame();
  }
  ASSERT_GT(spawned(), 0) << g->getCurrentActionName();
  const std::string blow = g->attackName;
  // The hit comes during the blow's blocked part: a ragdoll blow still gets through.
  EventParams p;
  p["damage"] = 10;
  p["damageType"] = 3;
  p["force"] = Vector3(0, 0, -1);
  ASSERT_TRUE(g->onMessage("processImpact", &p));
  EXPECT_EQ(spawned(), 0);
  for (const SteleInfo& s : attacks->find(blow)->steles) EXPECT_FALSE(s.active);
}

TEST_F(Guardian, ItsBlowsLandOnThePlayerFromWhereverItAttacks) {
  // It attacks from anywhere closer than its attack distance, mostly from just inside it (where
  // its chase stops): every blow has to reach there, and still land when the player stands close.
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  KinematicCharacterRigidbodyComp* body = givePlayerItsBody();
  ASSERT_NE(body, nullptr);
  auto* struck = new Struck;
  playerEntity->addComponent(struck);
  AIManager::get().registerController(struck);
  wake(g);
  const struct {
    const char* node;
    const char* blow;
  } blows[] = {{"clawsAttack", "claws"}, {"punchAttack", "doubleAttack"}, {"bellyAttack", "belly"},
               {"shieldHit", "shieldAttack"}};
  for (float distance : {0.65f, 1.0f, 1.4f, 2.0f, 2.65f}) {
    for (const auto& b : blows) {
      SCOPED_TRACE(std::string(b.blow) + " from " + std::to_string(distance));
      body->setPosition(Vector3(0.0f, 0.05f, distance));
      frame();
      struck->hits = 0;
      g->resetParams();
      g->timeSinceShield = 0.0f;
      g->attackCooldown = 2.0f;
      g->setCurrentNode(b.node);
      bool started = false;
      for (int i = 0; i < 240 && !(started && g->attackName.empty()); ++i) {
        frame();
        started = started || g->attackName == b.blow;
      }
      ASSERT_TRUE(started) << g->getCurrentActionName();
      EXPECT_TRUE(g->attackName.empty()) << "the blow ran to its end";
      EXPECT_GE(struck->hits, 1);
    }
  }
}

TEST_F(Guardian, HunsAndPosBlowsReachItsBody) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 50.0f, 0.0f);  // far: it stays at its post and takes every hit
  const struct {
    const char* model;
    const char* blow;
  } blows[] = {{"hun", "attack1"}, {"hun", "attack2"}, {"hun", "attack3"},
               {"po", "kick1"}, {"po", "kick2"}, {"po", "spin"}};
  // From touching its body to a step away from it.
  for (float distance : {0.65f, 1.1f}) {
    for (const auto& b : blows) {
      SCOPED_TRACE(std::string(b.blow) + " from " + std::to_string(distance));
      auto* e = new Entity;
      e->setName(b.model);
      e->setTag(b.model);
      e->getTransform()->setPosition(Vector3(0.0f, 0.05f, distance));
      e->getTransform()->setRotation(D3DXQUATERNION(0, 1, 0, 0));  // facing the guardian
      auto* anim = new AnimationComp;
      anim->createCoreModel(b.model);
      anim->loadAnimationParams(b.model);
      anim->createModelInstance();
      e->addComponent(anim);
      auto* attacks = new AttacksComp;
      e->addComponent(attacks);
      EntityManager::get().addEntity(e);
      e->init();
      anim->update();
      const float life = g->life;
      anim->playAction(b.blow, false, 0.0f);
      for (int i = 0; i < 90; ++i) {
        frame();
        if (anim->isActionPlaying(b.blow)) attacks->updateColliders(b.blow, anim->getAnimationTime(b.blow));
      }
      attacks->resetColliders(b.blow);
      EXPECT_LT(g->life, life);
      EntityManager::get().removeEntity(e);
      frame();
      g->life = 150.0f;
    }
  }
}

TEST_F(Guardian, WalksBackToItsPostWhenThePlayerLeaves) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  const Vector3 post = g->getOwner()->getPosition();
  const Vector3 front = g->getOwner()->getTransform()->getFront();
  // Drawn away from its post, turned aside, and the player gone beyond its sight.
  auto* body = g->getOwner()->getComponent<DynamicCharacterRigidbodyComp>();
  body->setPosition(Vector3(3.0f, 0.05f, 4.0f));
  body->rotateYaw(1.2f);
  placePlayer(g, 60.0f, 0.0f);
  frames(1);  // the body's new place reaches its entity
  ASSERT_TRUE(g->holdsSlot());
  std::vector<std::string> seen;
  float waited = 0.0f;
  for (int i = 0; i < 60 * 20 && !(seen.size() > 1 && g->getCurrentActionName() == "idle"); ++i) {
    frame();
    const std::string& a = g->getCurrentActionName();
    if (seen.empty() || seen.back() != a) seen.push_back(a);
    if (a == "wait") waited += kDt;
  }
  const std::vector<std::string> expected = {"freeSlot",  "wait", "rotateToGate", "moveToGate",
                                             "rotateToInitialFront", "idle"};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(g->holdsSlot());
  EXPECT_NEAR(waited, 1.5f, 2 * kDt) << "it waits a second and a half before it turns back";
  EXPECT_LT(g->getOwner()->getPosition().distanceXZ(post), 0.5f);
  EXPECT_GT(g->getOwner()->getTransform()->getFront().dot(front), 0.999f) << "facing the way it stood";
}

TEST_F(Guardian, WandersWhileThePlayerIsHiddenAndStrikesOnceWhenHitByHer) {
  BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
  wake(g);
  placePlayer(g, 2.0f, 0.0f);
  // Po invisible: the player is there but not seen.
  AIPlayerPo hidden;
  hidden.invisible = true;
  player->registerStates();
  player->changeState("po");
  player->po = &hidden;
  ASSERT_FALSE(player->isVisible());
  const std::set<std::string> wandering = {"setRandomTime", "move", "rotateLeft", "rotateRight", "stay"};
  std::set<std::string> seen;
  for (int i = 0; i < 60 * 12; ++i) {
    placePlayer(g, 2.0f, 0.0f);
    frame();
    seen.insert(g->getCurrentActionName());
  }
  for (const std::string& a : seen) EXPECT_TRUE(wandering.count(a)) << a << " while the player is hidden";
  EXPECT_GE(seen.size(), 3u) << ::testing::PrintToString(seen);

  // Her blow: the guardian reacts, turns to it and answers with one blow of its own.
  EventParams p;
  p["damage"] = 10;
  p["damageType"] = 1;
  p["damageDir"] = Vector3(0, 0, -1);
  ASSERT_TRUE(AIManager::get().sendMessage(static_cast<int>(g->getOwnerId()), "processImpact", &p));
  std::vector<std::string> after;
  int blows = 0;
  for (int i = 0; i < 60 * 6; ++i) {
    placePlayer(g, 2.0f, 0.0f);
    frame();
    const std::string& a = g->getCurrentActionName();
    if (after.empty() || after.back() != a) {
      after.push_back(a);
      blows += a == "attack_A" || a == "attack_B" || a == "attack_C";
    }
  }
  EXPECT_EQ(blows, 1) << ::testing::PrintToString(after);
  EXPECT_NE(std::find(after.begin(), after.end(), "rotateToImpactOnReaction"), after.end());
  EXPECT_TRUE(wandering.count(after.back())) << "then it wanders again: " << ::testing::PrintToString(after);
  player->po = nullptr;
}

TEST_F(Guardian, TheTokenHolderOfTwoCrowdingGuardiansOrbitsAwayFromTheOther) {
  // Two slot holders facing the player from either side: their facings differ by less than
  // the side-step angle (90 to 108 degrees), so the first to decide takes "enemyRotate" and
  // orbits away from the other; the other attacks or closes in as usual.
  const struct {
    const char* what;
    float side;  // the other guardian two units beside this one, to its left (+1) or right (-1)
    const char* movement;
  } cases[] = {
      {"the other to its right", -1.0f, "orbitLeft"},
      {"the other to its left", 1.0f, "orbitRight"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BTGuardian* g = makeGuardian("g", Vector3(0, 0.05f, 0));
    const Vector3 beside = g->getOwner()->getTransform()->getLeft() * (2.0f * c.side);
    BTGuardian* other = makeGuardian("other", Vector3(0, 0.05f, 0) + beside);
    wake(g);
    wake(other);
    AIManager::get().attackSlots["enemyRotate"] = -1;
    player->attackerSlots = {static_cast<int>(g->getOwnerId()), static_cast<int>(other->getOwnerId()), -1};
    // The player ahead of both, so that each faces about the same way.
    playerEntity->getTransform()->setPosition(Vector3(0, 0.05f, 0) + beside * 0.5f +
                                              g->getOwner()->getTransform()->getFront() * 3.0f);
    g->timeSinceShield = other->timeSinceShield = 0.0f;
    g->update();
    EXPECT_EQ(g->getCurrentActionName(), "rotateByEnemy");
    EXPECT_EQ(g->movementRequest, c.movement);
    EXPECT_EQ(AIManager::get().getAttackSlot("enemyRotate"), static_cast<int>(g->getOwnerId()));
    other->update();
    EXPECT_NE(other->getCurrentActionName(), "rotateByEnemy") << "one token: only its holder steps aside";
    EntityManager::get().removeEntity(g->getOwner());
    EntityManager::get().removeEntity(other->getOwner());
    frame();
  }
}

}  // namespace
