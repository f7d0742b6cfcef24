// The third-person camera: its pitch limits, the idle cycle that turns it to
// the wisps and brings it closer, the pull-in in front of a real wall and the
// swing over a block with no room behind the character.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"
#include "game/physics/SweepQueries.h"

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kDeg = 0.017453292f;

class HeroCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    GameTimer::get().delta = kDt;
    BulletPhysicsManager::get().init();
    EntityManager& em = EntityManager::get();
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    em.addEntity(player);
    cameraEntity = new Entity;
    controller = new ThirdPCameraController;
    cameraEntity->addComponent(controller);
    camera = new CameraComp;
    cameraEntity->addComponent(camera);
    camera->setPerspective(1.2f, 1.33f, 0.1f, 180.0f);
    collision = new CollisionCameraComponent;
    cameraEntity->addComponent(collision);
    em.addEntity(cameraEntity);
  }
  void TearDown() override {
    GameplayManager::get().clear();
    EntityManager::get().clear();
    BulletPhysicsManager::get().clear();
  }
  void start() {
    player->init();
    cameraEntity->init();
    controller->follow("player");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) controller->update();
  }
  // A static box (the level's walls, ledges and pillars).
  static void addWall(const Vector3& centre, const Vector3& half) {
    Entity* wall = new Entity;
    wall->getTransform()->setPosition(centre);
    ColliderComp* shape = new ColliderComp;
    shape->createBox(-half, half);
    wall->addComponent(shape);
    DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
    body->mass = 0.0f;
    wall->addComponent(body);
    EntityManager::get().addEntity(wall);
    wall->init();
  }
  // A frame of the level's order: the camera's state, then (after the physics step) the pull-in.
  void playFrames(int n) {
    for (int i = 0; i < n; ++i) {
      controller->update();
      collision->lateUpdate();
    }
  }
  // The character's chest is in the picture, not too near, and no wall stands between.
  ::testing::AssertionResult seesThePlayer() const {
    const Vector3 eye = camera->getPosition();
    const Vector3 chest = player->getPosition() + Vector3(0.0f, 1.2f, 0.0f);
    const Vector3 to = chest - eye;
    const float distance = to.length();
    if (distance < 0.8f) return ::testing::AssertionFailure() << "camera inside the character, " << distance;
    if (camera->front.dot(to) < distance * std::cos(camera->fov * 0.5f))
      return ::testing::AssertionFailure() << "the character is out of the picture";
    if (sphereCast(eye, chest, 2, 0.01f, nullptr)) return ::testing::AssertionFailure() << "a wall hides the character";
    return ::testing::AssertionSuccess();
  }
  Entity* player = nullptr;
  Entity* cameraEntity = nullptr;
  ThirdPCameraController* controller = nullptr;
  CameraComp* camera = nullptr;
  CollisionCameraComponent* collision = nullptr;
};

TEST_F(HeroCamera, FollowsFromBehindAndPitchStaysWithinItsLimits) {
  start();
  frames(60);
  const Vector3 eye = camera->getPosition();
  EXPECT_LT(eye.z, -2.0f);  // behind a player facing +z
  EXPECT_GT(eye.y, 0.5f);
  const struct {
    float input;
    float limitDegrees;
  } holds[] = {{5000.0f, 70.0f}, {-5000.0f, -35.0f}};
  for (const auto& hold : holds) {
    for (int i = 0; i < 200; ++i) {
      controller->pitchWithInput(hold.input, kDt);
      controller->eye = controller->focus + controller->offset;
      if (hold.input > 0)
        ASSERT_LE(controller->elevation(), hold.limitDegrees * kDeg + 1e-3f) << i;
      else
        ASSERT_GE(controller->elevation(), hold.limitDegrees * kDeg - 1e-3f) << i;
    }
    EXPECT_NEAR(controller->elevation(), hold.limitDegrees * kDeg, 0.02f);
  }
}

TEST_F(HeroCamera, IdlePlayerTurnsTheCameraThenBringsItCloserUntilSomethingMoves) {
  start();
  frames(30);
  EXPECT_EQ(controller->getState(), "freeControl");
  frames(6 * 30 + 2);  // six idle seconds; without wisps the help goes straight to waiting
  EXPECT_EQ(controller->getState(), "waiting");
  frames(6 * 30 + 2);
  EXPECT_EQ(controller->getState(), "bringCloser");
  frames(40 * 30);
  EXPECT_LE(camera->getPosition().distanceXZ(player->getPosition()), 1.6f);
  EXPECT_NEAR(controller->heightOffset, 1.0f, 0.01f);
  player->getTransform()->setPosition(Vector3(0.0f, 0.0f, 0.5f));
  frames(1);
  EXPECT_EQ(controller->getState(), "freeControl");
}

TEST_F(HeroCamera, ACameraWithoutTargetStaysWhereItIs) {
  player->init();
  cameraEntity->init();
  camera->lookAt(Vector3(1, 2, 3), Vector3(0, 0, 0), Vector3(0, 1, 0));
  frames(10);
  EXPECT_FLOAT_EQ(camera->getPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(camera->getPosition().z, 3.0f);
  controller->setSpline("nothing");
  EXPECT_EQ(controller->spline, nullptr);
}

TEST_F(HeroCamera, AWallBetweenThePlayerAndTheCameraPullsTheCameraIn) {
  // A static wall across the line from the player (looked at from 1.5 up) to the camera behind him.
  addWall(Vector3(0.0f, 1.0f, -2.0f), Vector3(3.0f, 2.0f, 0.1f));
  start();
  frames(60);
  ASSERT_LT(camera->getPosition().z, -2.5f);  // placed behind the wall
  collision->lateUpdate();
  EXPECT_GT(camera->getPosition().z, -2.0f);  // in front of it now
  EXPECT_NEAR(camera->target.y, 1.35f, 0.35f);  // still looking at the player, between chest and head
  // After the player's death the pull-in stops.
  collision->deactivate();
  frames(1);
  const float z = camera->getPosition().z;
  collision->lateUpdate();
  EXPECT_FLOAT_EQ(camera->getPosition().z, z);
}

TEST_F(HeroCamera, NextToAWallOrDroppedBesideALedgeTheCharacterIsSeenAgainWithinASecond) {
  // The character faces +z, the camera behind him; his look point is 1.5 above his feet.
  const struct Case {
    const char* what;
    Vector3 wallCentre, wallHalf;
    Vector3 start, end;  // where he stands while the camera settles, then where he is put
  } cases[] = {
      // Pressed against a long wall, 0.15 from it, the camera behind him along it.
      {"against a wall", {0.65f, 2.0f, 0.0f}, {0.5f, 2.0f, 20.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      // His back to a wall that stands between him and the camera.
      {"back to a wall", {0.0f, 2.0f, -0.55f}, {5.0f, 2.0f, 0.1f}, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}},
      // On a ledge 8 high, then dropped off its front against its face: the camera, behind him
      // over the ledge, comes down behind its face.
      {"dropped beside a ledge", {0.0f, 4.0f, -3.0f}, {3.0f, 4.0f, 3.0f}, {0.0f, 8.0f, -1.0f}, {2.0f, 0.0f, 0.15f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    addWall(c.wallCentre, c.wallHalf);
    player->getTransform()->setPosition(c.start);
    start();
    playFrames(60);
    player->getTransform()->setPosition(c.end);
    int frames = 0;
    while (frames < 30 && !seesThePlayer()) {
      playFrames(1);
      ++frames;
    }
    EXPECT_TRUE(seesThePlayer()) << "after " << frames << " frames";
    playFrames(60);  // and stays seen while he stands there
    EXPECT_TRUE(seesThePlayer());
  }
}

TEST_F(HeroCamera, WithNoRoomBehindTheCharacterTheCameraSwingsUpOverTheBlockAndComesBackOutSmoothly) {
  // A block 2.5 high right behind her back: the camera behind her has no room there, and a
  // camera pulled in to the block would take its picture from inside her head.
  addWall(Vector3(0.0f, 1.25f, -0.8f), Vector3(3.0f, 1.25f, 0.2f));
  player->getTransform()->setPosition(Vector3(0.0f, 0.0f, 3.0f));
  start();
  playFrames(60);
  player->getTransform()->setPosition(Vector3(0.0f, 0.0f, 0.0f));
  playFrames(30);
  EXPECT_TRUE(seesThePlayer());
  const Vector3 chest = player->getPosition() + Vector3(0.0f, 1.0f, 0.0f);
  EXPECT_GT(camera->getPosition().distance(chest), 1.0f);
  EXPECT_GT(camera->getPosition().y, 2.5f) << "over the block";
  EXPECT_GT(camera->getPosition().distanceXZ(player->getPosition()), 0.5f) << "not straight overhead";
  EXPECT_LT(camera->getPosition().distance(chest), 5.5f) << "at about its usual distance";
  // She walks away from it: the camera comes back down behind her, never more than a step a
  // frame further out from her.
  float last = camera->getPosition().distance(chest);
  for (int i = 0; i < 90; ++i) {
    player->getTransform()->setPosition(Vector3(0.0f, 0.0f, 0.1f * static_cast<float>(i)));
    playFrames(1);
    const float now = camera->getPosition().distance(player->getPosition() + Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_LT(now - last, 0.61f) << "frame " << i;
    last = now;
  }
  EXPECT_LT(controller->elevation(), 0.6f);
  EXPECT_NEAR(camera->getPosition().distance(controller->eye), 0.0f, 0.05f) << "back at the controller's own view";
}

TEST_F(HeroCamera, OtherCharactersDoNotMoveTheCamera) {
  // Both stand on character bodies; the other one (a guardian in a fight) 1.2 units behind the
  // followed one, between her and the camera. Its body moves every frame, and a camera pulled
  // in to it would jump between a view from inside the followed one and one from above her:
  // it stays where it stands without the other one, at its distance behind both.
  auto giveBody = [](Entity* e) {
    ColliderComp* capsule = new ColliderComp;
    capsule->createCapsule(0.45f, 1.0f);
    capsule->setOffset(Vector3(0.0f, 0.9f, 0.0f));
    e->addComponent(capsule);
    e->addComponent(new KinematicCharacterRigidbodyComp);
  };
  giveBody(player);
  start();
  playFrames(60);
  const Vector3 alone = camera->getPosition();
  const Vector3 chest = player->getPosition() + Vector3(0.0f, 1.2f, 0.0f);
  ASSERT_GT(alone.distance(chest), 3.0f);

  Entity* guardian = new Entity;
  guardian->setName("guardian");
  guardian->getTransform()->setPosition(Vector3(0.0f, 0.0f, -1.2f));
  giveBody(guardian);
  EntityManager::get().addEntity(guardian);
  guardian->init();
  for (int i = 0; i < 60; ++i) {
    playFrames(1);
    ASSERT_LT(camera->getPosition().distance(alone), 0.01f) << "frame " << i;
  }
  EXPECT_GT(camera->front.y, -0.8f) << "looking down from above";
}

}  // namespace
