// "LogicControl" methods that reach the animation and physics components:
// rigid animations, collider debug drawing and the player's body, called from
// the level script (directly and through the command cascade).
#include "tests/game/logic/LogicFixture.h"

#include <cmath>
#include <string>

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// A body that only keeps its world transform, as a kinematic body between steps.
class HeldBody : public PhysicBodyComp {
 public:
  // The body starts at identity, so a body that was never moved reads an origin of (0,0,0), which
  // the playerTo miss case expects.
  HeldBody() { world.setIdentity(); }
  bool isTrigger() const override { return false; }
  // With zero mass and no collision object, the transform is the only state that moves in and out.
  float getMass() const override { return 0.0f; }
  btTransform getWorldTransform() const override { return world; }
  void setWorldTransform(const btTransform& t) override { world = t; }
  btCollisionObject* getCollisionObject() const override { return nullptr; }
  // Public so the tests can read the transform that the level code wrote.
  btTransform world;
};

// The fixture boots the level and defines lc. On teardown it turns the cascade off and empties it
// before clearing entities, so a test that fails partway leaves nothing queued for the next.
class LogicLevelApiTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    LogicManager::get().boot("testlevel");
    ASSERT_TRUE(LogicManager::get().doString("SLB.using(SLB) lc = LogicControl.get()"));
  }
  void TearDown() override {
    LogicController::get().executeOnCascade = false;
    LogicController::get().resetCascade();
    EntityManager::get().clear();
    LogicFixture::TearDown();
  }
  static Entity* add(const char* name, const char* tag, Vector3 at = Vector3()) {
    Entity* e = new Entity();
    e->setName(name);
    e->setTag(tag);
    e->getTransform()->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  // A failed chunk reports its code and the script's last error, and the test continues.
  void run(const std::string& code) {
    EXPECT_TRUE(LogicManager::get().doString(code)) << code << ": " << LogicManager::get().getLastError();
  }
};

TEST_F(LogicLevelApiTest, RigidAnimationPlayPauseAndPlayed) {
  Entity* door = add("door", "door");
  auto* anim = new RigidAnimationComp;
  ASSERT_TRUE(door->addComponent(anim));
  add("bare", "scenery");
  struct Step {
    const char* code;
    bool playing;                 // the component's playing flag afterwards
    const char* playedDoor;       // lc:played('door')
  };
  // The steps run in order on the same component, and played('door') is expected to follow the
  // playing flag. Calls on a missing entity, or on one without the component, are expected to
  // change nothing.
  const Step steps[] = {
      {"", false, "false"},
      {"lc:play('door')", true, "true"},
      {"lc:pauseRigidAnimation('door', true)", false, "false"},
      {"lc:pauseRigidAnimation('door', false)", true, "true"},
      {"lc:pauseRigidAnimation('door', 1)", false, "false"},  // any value but nil/false pauses
      {"lc:play('nobody') lc:play('bare') lc:pauseRigidAnimation('bare', false)", false, "false"},
  };
  // The empty first step checks the state before any call is made.
  for (const Step& s : steps) {
    run(s.code);
    EXPECT_EQ(anim->isPlaying(), s.playing) << s.code;
    EXPECT_EQ(eval("lc:played('door')"), s.playedDoor) << s.code;
  }
  EXPECT_EQ(eval("lc:played('nobody')"), "false");
  EXPECT_EQ(eval("lc:played('bare')"), "false");
}

TEST_F(LogicLevelApiTest, CascadedRigidAnimationCommandsWaitTheirTurn) {
  Entity* door = add("door", "door");
  auto* anim = new RigidAnimationComp;
  ASSERT_TRUE(door->addComponent(anim));
  LogicController& lc = LogicController::get();
  // With the cascade on, all three calls are only recorded as text, with the half-second wait at
  // the head, so the animation is still stopped afterwards.
  run("lc.executeOnCascade = true\n"
      "lc:wait(0.5)\n"
      "lc:play('door')\n"
      "lc:pauseRigidAnimation('door', true)");
  ASSERT_EQ(lc.getCascade().size(), 3u);
  EXPECT_EQ(lc.getCascade()[1].text, "play(\"door\")");
  EXPECT_EQ(lc.getCascade()[2].text, "pauseRigidAnimation(\"door\",true)");
  EXPECT_FALSE(anim->isPlaying());
  lc.stepCascade(0.5f);  // the wait ends
  lc.stepCascade(0.0f);  // play runs
  EXPECT_TRUE(anim->isPlaying());
  lc.stepCascade(0.0f);  // play is removed
  lc.stepCascade(0.0f);  // pause runs
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

// Two walls carry colliders and a third wall has none, which must be skipped without error. The
// floor's collider sits under another tag.
TEST_F(LogicLevelApiTest, RenderCollisionByTagSetsEveryTaggedCollider) {
  ColliderComp* walls[2];
  for (int i = 0; i < 2; ++i) {
    Entity* e = add(("wall" + std::to_string(i)).c_str(), "wall");
    walls[i] = new ColliderComp;
    ASSERT_TRUE(e->addComponent(walls[i]));
  }
  add("wallWithoutCollider", "wall");
  Entity* other = add("floor", "floor");
  auto* floor = new ColliderComp;
  ASSERT_TRUE(other->addComponent(floor));
  // Following Lua truthiness, "false" and "nil" are expected to switch drawing off, and "true" and
  // "1" to switch it on.
  for (const char* on : {"false", "true", "nil", "1"}) {
    const bool expected = std::string(on) == "true" || std::string(on) == "1";
    run(std::string("lc:renderCollisionByTag('wall', ") + on + ")");
    EXPECT_EQ(walls[0]->debugDrawEnabled, expected) << on;
    EXPECT_EQ(walls[1]->debugDrawEnabled, expected) << on;
    // The floor collider is never set by these calls; it is expected to read enabled in every
    // pass.
    EXPECT_TRUE(floor->debugDrawEnabled) << "another tag is left alone";
  }
  // A tag that no entity has, and reloadAnimationOf on entities without an animation, must both
  // run without error.
  run("lc:renderCollisionByTag('nothing', false) lc:reloadAnimationOf('nothing') lc:reloadAnimationOf('wall')");
}

TEST_F(LogicLevelApiTest, PlayerToMovesTheBodyOfTheEntityNamedPlayer) {
  Entity* player = add("player", "player", {1, 0, 1});
  auto* body = new HeldBody;
  ASSERT_TRUE(player->addComponent(body));
  add("spot", "marker", {4, 5, 6});
  add("bodiless", "player");  // tagged "player" but not named so
  struct Case {
    const char* code;
    Vector3 origin;
  };
  // The player body starts at the identity origin. An unknown target leaves it at (0,0,0), and
  // "spot" moves it to the marker's (4,5,6). Only the body is checked, not the player's own
  // transform at (1,0,1).
  for (const Case& c : {Case{"lc:playerTo('nowhere')", Vector3(0, 0, 0)}, Case{"lc:playerTo('spot')", Vector3(4, 5, 6)}}) {
    run(c.code);
    EXPECT_EQ(toVector3(body->world.getOrigin()), c.origin) << c.code;
  }
}

TEST_F(LogicLevelApiTest, OrientatePlayerWithTurnsThePlayerToTheTargetsFront) {
  // For each heading of the target, the player's body ends up facing the same way.
  for (float heading : {0.0f, 0.5f, -1.2f, 2.5f}) {
    // The entities are cleared for each heading, so every pass starts with a fresh player and
    // target. The call with the unknown name that follows must leave the orientation unchanged.
    EntityManager::get().clear();
    Entity* player = add("player", "player", {2, 0, -3});
    auto* body = new HeldBody;
    ASSERT_TRUE(player->addComponent(body));
    Entity* target = add("gate", "marker", {10, 0, 10});
    target->getTransform()->rotateY(heading);
    run("lc:orientatePlayerWith('gate') lc:orientatePlayerWith('nobody')");
    // The body's forward axis in the world against the target's front.
    const btVector3 forward = body->world.getBasis() * btVector3(0, 0, 1);
    const Vector3& front = target->getTransform()->getFront();
    EXPECT_NEAR(forward.x(), front.x, 1e-4f) << heading;
    EXPECT_NEAR(forward.y(), front.y, 1e-4f) << heading;
    EXPECT_NEAR(forward.z(), front.z, 1e-4f) << heading;
  }
}

}  // namespace
