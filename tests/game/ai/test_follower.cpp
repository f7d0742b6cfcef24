// The follower: easing 3 % of the gap a frame toward what it follows, facing
// its motion, what a second or unknown "follow" does, and the level scripts'
// "entityFollower" factory.
#include <gtest/gtest.h>

#include <string>

#include "game/ai/FollowerBehavior.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "tests/game/logic/LogicFixture.h"
#include "tests/game/core/EntityFixtures.h"

namespace {

class FollowerTest : public LogicFixture {
 protected:
  void TearDown() override {
    GameplayManager::get().clear();
    EntityManager::get().clear();
    LogicFixture::TearDown();
  }
  Entity* add(const std::string& name, const std::string& tag, const Vector3& at) { return fixtures::addEntity(name, tag, at); }
  FollowerBehavior* addFollower(const Vector3& at = Vector3(9, 9, 9)) {
    Entity* e = add("buddy", "playerFollower", at);
    auto* follower = new FollowerBehavior;
    e->addComponent(follower);
    e->init();
    return follower;
  }
};

TEST_F(FollowerTest, JumpsOntoTheLeaderThenClosesThreePercentOfTheGapEachFrame) {
  Entity* leader = add("hero", "player", Vector3(1, 0, 2));
  FollowerBehavior* follower = addFollower();
  follower->getOwner()->follow("player");
  EXPECT_FLOAT_EQ(follower->getOwner()->getPosition().distance(Vector3(1, 0, 2)), 0.0f);

  // The leader walks along +x at 0.1 a frame; the trail follows the closed form.
  float expected = 1.0f;
  for (int frame = 1; frame <= 60; ++frame) {
    leader->setPosition(Vector3(1.0f + 0.1f * frame, 0, 2));
    GameplayManager::get().update();
    expected = expected * 0.97f + leader->getPosition().x * 0.03f;
    ASSERT_NEAR(follower->getOwner()->getPosition().x, expected, 1e-4f) << frame;
  }
  const float gap = leader->getPosition().x - follower->getOwner()->getPosition().x;
  EXPECT_GT(gap, 1.0f);  // it lags behind
  EXPECT_FLOAT_EQ(follower->getOwner()->getPosition().z, 2.0f);
  // It faces where it goes.
  const Vector3& front = follower->getOwner()->getTransform()->getFront();
  EXPECT_GT(front.x / front.length(), 0.99f);
}

TEST_F(FollowerTest, ASecondOrUnknownFollowKeepsOrReplacesTheTargetAsNamed) {
  Entity* first = add("player", "player", Vector3(0, 0, 0));
  Entity* camera = add("cam", "mainCamera", Vector3(5, 0, 0));
  FollowerBehavior* follower = addFollower();
  follower->getOwner()->follow("player");
  first->setPosition(Vector3(10, 0, 0));
  for (int i = 0; i < 5; ++i) GameplayManager::get().update();
  const Vector3 trail = follower->getTrailPosition();

  struct Case {
    const char* argument;
    Entity* followed;   // expected afterwards
    bool jumps;         // onto the followed entity
  };
  const Case cases[] = {
      {"player", first, false},     // the followed entity is named so: the trail stays
      {"nobody", first, false},     // no such tag: nothing changes
      {"mainCamera", camera, true}, // another tag: onto its first entity
  };
  for (const Case& c : cases) {
    follower->getOwner()->follow(c.argument);
    EXPECT_EQ(follower->getFollowed(), c.followed->getTransform()) << c.argument;
    const Vector3 at = follower->getOwner()->getPosition();
    if (c.jumps)
      EXPECT_FLOAT_EQ(at.distance(c.followed->getPosition()), 0.0f) << c.argument;
    else
      EXPECT_FLOAT_EQ(at.distance(trail), 0.0f) << c.argument;
  }
  // Following by tag an entity whose name differs from the tag jumps onto it again each time.
  camera->setPosition(Vector3(5, 0, 8));
  GameplayManager::get().update();
  follower->getOwner()->follow("mainCamera");
  EXPECT_FLOAT_EQ(follower->getOwner()->getPosition().distance(Vector3(5, 0, 8)), 0.0f);
}

TEST_F(FollowerTest, WithNothingFollowedItStaysPut) {
  FollowerBehavior* follower = addFollower(Vector3(3, 1, 4));
  for (int i = 0; i < 10; ++i) GameplayManager::get().update();
  EXPECT_EQ(follower->getFollowed(), nullptr);
  EXPECT_FLOAT_EQ(follower->getOwner()->getPosition().distance(Vector3(3, 1, 4)), 0.0f);
}

TEST_F(FollowerTest, ScriptsMakeFollowersThroughTheEntityFollowerFactory) {
  LogicManager::get().boot("testlevel");
  LogicController::get().boot();
  registerFollowerFactory();
  add("hero", "player", Vector3(2, 0, 3));
  const std::string id = eval("SLB.LogicControl.get():createBot('entityFollower', 'wisp')");
  Entity* made = EntityManager::get().getEntityByName("wisp");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(id, std::to_string(made->getId()));
  EXPECT_EQ(made->getTag(), "playerFollower");
  EXPECT_TRUE(made->isInitialised());
  ASSERT_NE(made->getComponent<FollowerBehavior>(), nullptr);
  // A second request for the name makes nothing new.
  EXPECT_EQ(eval("SLB.LogicControl.get():createBot('entityFollower', 'wisp')"), std::to_string(made->getId()));
  std::vector<Entity*> tagged;
  EntityManager::get().getEntitiesByTag(tagged, "playerFollower");
  EXPECT_EQ(tagged.size(), 1u);
  // The script names what to follow; the gameplay manager moves it.
  ASSERT_TRUE(LogicManager::get().doString("SLB.LogicControl.get():getEntityByTag('playerFollower'):follow('player')"));
  EXPECT_FLOAT_EQ(made->getPosition().distance(Vector3(2, 0, 3)), 0.0f);
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

}  // namespace
