// The combat collider: how its sphere grows and travels, the "processImpact"
// it sends (and to whom), and one hit per struck entity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/CombatCollider.h"
#include "game/ai/aicontroller.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/CollisionEventKeys.h"

namespace {

// Takes every message and keeps its parameters.
class Target : public aicontroller {
 public:
  // The parameters are copied so the test can read them after the call returns. The dereference
  // means params must not be null.
  bool onMessage(const std::string& name, EventParams* params) override {
    names.push_back(name);
    received.push_back(*params);
    return true;
  }
  std::vector<std::string> names;
  std::vector<EventParams> received;
};

class CombatColliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed delta of 1/30 makes the per-update growth and travel deterministic; the travel
    // test's expected step is computed from it.
    GameTimer::get().delta = 1.0f / 30.0f;
    BulletPhysicsManager::get().init();
    AIManager::get().init();
  }
  void TearDown() override {
    AIManager::get().clear();
    EntityManager::get().clear();
    BulletPhysicsManager::get().clear();
  }
  // The entity is handed to the EntityManager, which TearDown clears.
  Entity* add(const char* name, const char* tag, const Vector3& at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag(tag);
    e->getTransform()->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  Target* target(Entity* e) {
    Target* t = new Target;
    e->addComponent(t);
    // Each Target is both attached to its entity and registered with the AIManager.
    AIManager::get().registerController(t);
    return t;
  }
  static CombatCollider* colliderOf(Entity* e) { return e->getComponent<CombatCollider>(); }
  // The event carries the two values the collider reads: the touched entity and the contact point.
  static Event touch(Entity* other, const Vector3& contact) {
    Event e(EventNames::TRIGGER_ENTER);
    e.params[CollisionEventKeys::OTHER] = other;
    e.params[CollisionEventKeys::CONTACT_POINT_A] = contact;
    return e;
  }
};

TEST_F(CombatColliderTest, GrowingSpheresStopAtTheirLimits) {
  add("hun", "hun", Vector3());
  const struct {
    int type;
    int frames;
    float limit;
  } cases[] = {{1, 38, 20.0f}, {2, 4, 3.0f}, {0, 1, 1.0f}};
  for (const auto& c : cases) {
    CombatCollider* collider =
        colliderOf(createCombatCollider("hun", "hun", "", 10, 1, c.type, 0.5f, 1.0f, false));
    for (int i = 0; i < c.frames - 1; ++i) collider->update();
    if (c.type != 0) {
      EXPECT_LT(collider->scale, c.limit) << c.type;
    }
    for (int i = 0; i < 5; ++i) collider->update();
    // Five extra updates past the limit still leave scale exactly at the limit, so the growth is
    // clamped.
    EXPECT_FLOAT_EQ(collider->scale, c.limit) << c.type;
    EntityManager::get().removeEntity(collider->getOwner());
    EntityManager::get().update();
    // The collider entity is removed and the manager is updated so that the next case starts
    // without it.
    EntityManager::get().update();
  }
}

TEST_F(CombatColliderTest, ATravellingBlowMovesAlongTheAttackersFrontFromWhereItIs) {
  add("hun", "hun", Vector3(10.0f, 0.0f, 10.0f));
  CombatCollider* collider = colliderOf(createCombatCollider("hun", "hun", "", 10, 1, 2, 0.5f, 2.0f, false));
  ASSERT_NE(collider, nullptr);
  const Vector3 before = collider->position;
  EXPECT_NEAR(before.x, 10.0f, 1e-4f);
  collider->update();
  // The damped step (2 * dt * speed * 0.9) is added; the position is not scaled toward the origin.
  const float step = 2.0f * (1.0f / 30.0f) * 2.0f * 0.9f;
  // x is unchanged, so the blow travels along +z from the attacker at (10, 0, 10).
  EXPECT_NEAR(collider->position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(collider->position.z, 10.0f + step, 1e-4f);
  // The owning entity's transform follows the collider's position.
  EXPECT_NEAR(collider->getOwner()->getPosition().z, 10.0f + step, 1e-4f);
}

TEST_F(CombatColliderTest, AHandBlowStartsAtTheHandWhereverTheAttackerStands) {
  // The skeleton is posed where its character stands: the hand is taken as it is, not
  // moved a second time by the attacker's place (which threw blows metres away).
  Entity* hun = add("hun", "hun", Vector3(10.0f, 0.0f, -20.0f));
  AnimationComp* animation = new AnimationComp;
  hun->addComponent(animation);
  animation->createCoreModel("hun");
  animation->loadAnimationParams("hun");
  ASSERT_TRUE(animation->createModel());
  animation->update();
  const Vector3 hand = animation->getBonePosition("Bip001 R Hand");
  // The hand lies within 1.5 of the character, so if the collider sat metres away, that would show
  // the attacker's place had been added twice.
  ASSERT_LT(hand.distanceXZ(hun->getPosition()), 1.5f);
  CombatCollider* collider =
      colliderOf(createCombatCollider("hun", "hun", "Bip001 R Hand", 10, 1, 0, 0.4f, 1.0f, false));
  ASSERT_NE(collider, nullptr);
  EXPECT_LT(collider->position.distance(hand), 1e-4f);
  EXPECT_LT(collider->getOwner()->getPosition().distance(hand), 1e-4f);
}

TEST_F(CombatColliderTest, AHitSendsItsImpactOncePerEntityAndOnlyAcrossSides) {
  Entity* hun = add("hun", "hun", Vector3());
  Entity* enemy = add("guardian", "enemy", Vector3(0.0f, 0.0f, 2.0f));
  Entity* player = add("player", "player", Vector3());
  Entity* other = add("guardian2", "enemy", Vector3(0.0f, 0.0f, 3.0f));
  Target* struck = target(enemy);
  Target* playerTarget = target(player);
  Target* bystander = target(other);
  (void)hun;

  // The damage of 33, damage type 2 and unlock flag true passed here are what the impact
  // parameters are checked against.
  CombatCollider* blow = colliderOf(createCombatCollider("hun", "hun", "", 33, 2, 0, 0.5f, 1.0f, true));
  Event hit = touch(enemy, Vector3(0.0f, 0.0f, 2.0f));
  blow->onTriggerEnter(hit);
  blow->onTriggerEnter(hit);  // the same enemy again: no second message
  Event self = touch(player, Vector3(0.0f, 0.0f, 0.5f));
  blow->onTriggerEnter(self);  // hun's own player entity is not struck
  Event empty(EventNames::TRIGGER_ENTER);
  blow->onTriggerEnter(empty);  // no one touched
  ASSERT_EQ(struck->names.size(), 1u);
  EXPECT_EQ(struck->names[0], "processImpact");
  EXPECT_TRUE(playerTarget->names.empty());
  const EventParams& p = struck->received[0];
  EXPECT_EQ(p.get<int>("damage", 0), 33);
  EXPECT_EQ(p.get<int>("damageType", 0), 2);
  EXPECT_TRUE(p.get<bool>("isUnlockType", false));
  const Vector3 dir = p.get<Vector3>("damageDir", Vector3());
  // The attacker is at the origin and the contact is at (0, 0, 2), so the normalised direction is
  // (0, 0, 1).
  EXPECT_NEAR(dir.z, 1.0f, 1e-5f);
  EXPECT_NEAR(p.get<Vector3>("contactPos", Vector3()).z, 2.0f, 1e-5f);
  // hitNames records each struck entity, which is why the repeated trigger sent nothing.
  EXPECT_EQ(blow->hitNames, (std::vector<std::string>{"guardian"}));

  // An enemy's blow strikes the player, never another enemy.
  CombatCollider* enemyBlow =
      colliderOf(createCombatCollider("guardian", "enemy", "", 20, 1, 0, 0.5f, 1.0f, false));
  Event friendly = touch(other, Vector3(0.0f, 0.0f, 3.0f));
  // The attacker's tag is "enemy", so touching another enemy sends no message.
  enemyBlow->onTriggerEnter(friendly);
  EXPECT_TRUE(bystander->names.empty());
  Event onPlayer = touch(player, Vector3(0.0f, 0.0f, 0.5f));
  enemyBlow->onTriggerEnter(onPlayer);
  EXPECT_EQ(playerTarget->names.size(), 1u);
}

TEST_F(CombatColliderTest, AContactAtTheAttackerGivesNoDirectionRatherThanNaN) {
  Entity* enemy = add("guardian", "enemy", Vector3(1.0f, 0.0f, 0.0f));
  add("hun", "hun", Vector3(1.0f, 2.0f, 3.0f));
  CombatCollider* blow = colliderOf(createCombatCollider("hun", "hun", "", 10, 1, 0, 0.5f, 1.0f, false));
  EventParams params;
  // The contact equals the attacker's position, so the direction has zero length. The (9, 9, 9)
  // fallback ensures that a missing key would fail the length check.
  blow->buildImpact(enemy, Vector3(1.0f, 2.0f, 3.0f), params);
  const Vector3 dir = params.get<Vector3>("damageDir", Vector3(9, 9, 9));
  EXPECT_FALSE(std::isnan(dir.x) || std::isnan(dir.y) || std::isnan(dir.z));
  EXPECT_FLOAT_EQ(dir.length(), 0.0f);
}

}  // namespace
