// The limb trails on the generated character "hun": a trail starts on its
// bone, follows it smoothed, fades by name and leaves with its entity once dead.
#include <gtest/gtest.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/particles/Tail.h"
#include "game/particles/TailController.h"
#include "game/particles/TailManager.h"

namespace {

class LimbTrails : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    TailManager::get().clear();
    TailManager::get().init();
    hun = new Entity;
    hun->setName("hun");
    hun->setTag("hun");
    hun->setPosition(Vector3(4.0f, 0.0f, -2.0f));
    animation = new AnimationComp;
    hun->addComponent(animation);
    animation->createCoreModel("hun");
    animation->loadAnimationParams("hun");
    ASSERT_TRUE(animation->createModel());
    EntityManager::get().addEntity(hun);
  }
  void TearDown() override {
    GameplayManager::get().clear();
    TailManager::get().clear();
    EntityManager::get().clear();
  }
  Vector3 bone(const char* name) const {
    Vector3 p;
    animation->getModel()->getBonePosition(name, p);
    return p;
  }
  Entity* hun = nullptr;
  AnimationComp* animation = nullptr;
};

TEST_F(LimbTrails, TrailStartsOnTheBoneAndFollowsItSmoothed) {
  GameplayHelper& helper = GameplayHelper::get();
  Entity* trail = helper.setTail(true, "tail_hun_hand", "hun", "Bip001 R Hand");
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->getName(), "tail_hun_hand");
  EXPECT_EQ(trail->getTag(), "tail_hun_hand");
  EXPECT_EQ(trail->getParentEntity(), nullptr);
  Tail* tail = trail->getComponent<Tail>();
  TailController* controller = trail->getComponent<TailController>();
  ASSERT_NE(tail, nullptr);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->tail, tail);
  EXPECT_EQ(tail->textureName, "tail_sword");  // the description was copied in
  EXPECT_FLOAT_EQ(tail->fadeoutDuration, 0.4f);

  // Snapped to the bone at init; the skeleton is posed where the character stands.
  animation->update();
  controller->init();  // snaps onto the posed skeleton
  const Vector3 start = bone("Bip001 R Hand");
  EXPECT_GT(start.x, 2.0f);  // near the character at x = 4
  const Vector3 world = trail->getPosition();
  EXPECT_NEAR(world.x, start.x, 1e-3f);
  EXPECT_NEAR(world.y, start.y, 1e-3f);
  EXPECT_NEAR(world.z, start.z, 1e-3f);

  // The bone moves; each update closes 55 % of the remaining distance.
  animation->playAction("attack1", true);
  animation->getModel()->update(0.3f);
  const Vector3 moved = bone("Bip001 R Hand");
  ASSERT_GT(std::fabs(moved.x - start.x) + std::fabs(moved.y - start.y) + std::fabs(moved.z - start.z), 0.01f);
  GameplayManager::get().update();
  Vector3 expect(start.x * 0.45f + moved.x * 0.55f, start.y * 0.45f + moved.y * 0.55f, start.z * 0.45f + moved.z * 0.55f);
  EXPECT_NEAR(trail->getPosition().x, expect.x, 1e-4f);
  EXPECT_NEAR(trail->getPosition().y, expect.y, 1e-4f);
  EXPECT_NEAR(trail->getPosition().z, expect.z, 1e-4f);
}

TEST_F(LimbTrails, SwitchingOffFadesEveryTrailOfThatNameOnly) {
  GameplayHelper& helper = GameplayHelper::get();
  helper.setHunLeftHandTail(true);
  helper.setHunLeftHandTail(true);
  helper.setHunLeftFootTail(true);
  std::vector<Entity*> hands, feet;
  EntityManager::get().getEntitiesByName(hands, "tail_hun_hand", false);
  EntityManager::get().getEntitiesByName(feet, "tail_hun_foot", false);
  ASSERT_EQ(hands.size(), 2u);
  ASSERT_EQ(feet.size(), 1u);
  TailManager::get().update();
  helper.setHunRightHandTail(false);
  for (Entity* e : hands) EXPECT_TRUE(e->getComponent<Tail>()->fadingOut);
  EXPECT_FALSE(feet[0]->getComponent<Tail>()->fadingOut);

  // Once a faded trail is dead its controller asks for the entity's removal, which drops the trail.
  Tail* first = hands[0]->getComponent<Tail>();
  first->startTime = GameTimer::get().getTime() - 1.0f;
  TailManager::get().update();
  EXPECT_TRUE(first->isDead());
  GameplayManager::get().update();
  EntityManager::get().update();  // the components learn they are leaving
  EXPECT_EQ(TailManager::get().getLiveTails().size(), 2u);
  EntityManager::get().update();
  EXPECT_EQ(EntityManager::get().getEntityByName("tail_hun_hand"), hands[1]);
}

TEST_F(LimbTrails, ACharacterWithoutTheBoneLeavesTheTrailWhereItIs) {
  Entity* trail = GameplayHelper::get().setTail(true, "tail_po_hand", "po", "Bip001 R Hand");
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->getParentEntity(), nullptr);
  GameplayManager::get().update();
  TailManager::get().update();
  EXPECT_FALSE(trail->getComponent<Tail>()->isDead());
}

TEST_F(LimbTrails, AttacksSwitchTrailsByLimbAndTag) {
  struct Case {
    const char* tag;
    int limb;
    const char* trail;  // null: nothing is built
  };
  const Case cases[] = {{"hun", 0, "tail_hun_hand"}, {"hun", 3, "tail_hun_foot"}, {"po", 1, "tail_po_hand"},
                        {"enemy", 1, nullptr},       {"hun", 4, nullptr},           {"hun", -1, nullptr}};
  for (const Case& c : cases) {
    const size_t before = TailManager::get().getLiveTails().size();
    GameplayHelper::switchLimbTrail(c.tag, c.limb, true);
    const std::vector<Tail*>& live = TailManager::get().getLiveTails();
    ASSERT_EQ(live.size(), before + (c.trail ? 1 : 0)) << c.tag << " " << c.limb;
    if (c.trail != nullptr) {
      EXPECT_EQ(live.back()->name, c.trail);
    }
  }
  // Without a main camera the camera request does nothing.
  GameplayHelper::get().alignCameraToPlayer();
}

}  // namespace
