// Animation moving physics the way the running game wires it: the hooks the
// game installs at start-up, the animation manager's (parallel) update and then
// the physics step, frame after frame, in a real Bullet world with the sample
// data (hun's root-motion dash, the level's lift and its crate).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/AnimationBodyHooks.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/physics/CollisionMeshCache.h"
#include "game/render/MeshManager.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

class AnimationDrivesBodies : public PhysicsFixture {
 protected:
  void SetUp() override {
    if (!std::ifstream("data/animation/hun/dash.xml").good())
      GTEST_SKIP() << "data/animation not generated (build the chargen_data target)";
    PhysicsFixture::SetUp();
    installAnimationBodyHooks();
    AnimationManager::get().init();
    GameTimer::get().delta = kDt;
  }
  void TearDown() override {
    AnimationManager::get().clear();
    EntityManager::get().clear();
    AnimationComp::setBodyTranslator(nullptr);
    RigidAnimationComp::setBodyHooks(nullptr, nullptr);
    PhysicsFixture::TearDown();
  }
  /// The level frame's order for these two managers: animation, then physics.
  void gameFrames(int count) {
    for (int i = 0; i < count; ++i) {
      AnimationManager::get().update();
      manager.update();
    }
  }
};

// The player as the builders make it: a character body on the parent, the
// animated hun below it.
struct Player {
  Entity* body = nullptr;
  AnimationComp* hun = nullptr;
  KinematicCharacterRigidbodyComp* character = nullptr;
};

TEST_F(AnimationDrivesBodies, RootMotionDashWalksTheCharacterBodyUntilAWallStopsIt) {
  struct Case {
    const char* name;
    bool wall;
    float minAdvance, maxAdvance;
  } cases[] = {
      // The dash's track covers 3 units in 0.6 s.
      {"open floor", false, 2.7f, 3.1f},
      // The wall's face is 1.5 ahead; the capsule (radius 0.3) stops short of it.
      {"wall ahead", true, 0.9f, 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    addFloor();
    if (c.wall) addBox("wall", Vector3(5.5f + 1.0f, 2, 0), Vector3(1, 2, 3), 0.0f);

    Entity* player = makeEntity("player", Vector3(4, 0.95f, 0));
    const float h = std::sqrt(0.5f);
    player->getTransform()->setRotation(D3DXQUATERNION(0, h, 0, h));  // facing +x
    addCollider(player)->createCapsule(0.3f, 1.2f);
    auto* character = new KinematicCharacterRigidbodyComp();
    player->addComponent<KinematicCharacterRigidbodyComp>(character);
    Entity* hunEntity = makeEntity("hun", Vector3());
    auto* hun = new AnimationComp();
    hun->createCoreModel("hun");
    hun->loadAnimationParams("hun");
    hun->createModel();
    hun->playCycle("idle");
    hunEntity->addComponent<AnimationComp>(hun);
    hunEntity->setParent(player);
    hunEntity->getTransform()->setPosition(Vector3());
    player->init();
    hunEntity->init();

    gameFrames(20);  // settles on the floor
    const Vector3 start = bodyOrigin(character);
    hun->playAction("dash");
    gameFrames(50);
    const Vector3 end = bodyOrigin(character);
    EXPECT_GT(end.x - start.x, c.minAdvance);
    EXPECT_LT(end.x - start.x, c.maxAdvance);
    EXPECT_NEAR(end.z, start.z, 0.05f);  // the track's forward, turned to where the player faces
    EXPECT_NEAR(end.y, start.y, 0.05f);  // walked along the floor
    // The entity and its animated child follow the body.
    EXPECT_NEAR(player->getPosition().x, end.x, 0.05f);
    EXPECT_NEAR(hunEntity->getPosition().x, end.x, 0.05f);
  }
}

// The level's own lift (a "rotator" on its rigid path) and the crate set on it,
// read from the level file by the game's builders.
TEST_F(AnimationDrivesBodies, TheLevelsLiftCarriesItsCrateUpAndDown) {
  registerSceneBuilders();
  CollisionMeshCache::get().setCurrentSceneName("scene0");
  MeshManager::get().setSceneName("scene0");
  XMLSceneParser parser;
  ASSERT_TRUE(parser.xmlParseFile("data/scenes/scene0/scene0_fabricks.xml"));
  EntityManager::get().findPlayer();  // the level's entities get their init here
  Entity* lift = EntityManager::get().getEntityByName("lift_platform");
  Entity* crate = EntityManager::get().getEntityByName("lift_crate");
  ASSERT_NE(lift, nullptr);
  ASSERT_NE(crate, nullptr);
  auto* crateBody = crate->getComponent<DynamicRigidbodyComp>();
  ASSERT_NE(crateBody, nullptr);

  gameFrames(30);  // the crate drops onto the platform
  const Vector3 rest = syncedOrigin(crateBody);
  const float gap = rest.y - lift->getPosition().y;
  EXPECT_GT(gap, 0.0f);

  // Half the path: the lift is at its top (2.75) after 4 s.
  float highest = rest.y;
  for (int i = 0; i < 210; ++i) {
    gameFrames(1);
    highest = std::max(highest, syncedOrigin(crateBody).y);
  }
  const Vector3 top = syncedOrigin(crateBody);
  EXPECT_NEAR(lift->getPosition().y, 2.75f, 0.1f);
  EXPECT_NEAR(top.y - lift->getPosition().y, gap, 0.1f);  // rose with it, still on it
  EXPECT_NEAR(top.x, rest.x, 0.1f);
  EXPECT_NEAR(top.z, rest.z, 0.1f);
  EXPECT_LT(highest, 2.75f + gap + 0.15f);  // carried, not thrown

  gameFrames(240);  // back down
  const Vector3 bottom = syncedOrigin(crateBody);
  EXPECT_NEAR(lift->getPosition().y, 0.25f, 0.1f);
  EXPECT_NEAR(bottom.y - lift->getPosition().y, gap, 0.1f);
  EXPECT_NEAR(bottom.x, rest.x, 0.1f);
  EXPECT_NEAR(bottom.z, rest.z, 0.1f);
}

}  // namespace
