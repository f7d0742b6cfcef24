// The player's camera at its lowest pitch, played in-process on the stepped clock: the look input
// held down at the start and beside the causeway, W held from the view that looks down on po
// with a block right behind her, and po fighting an awake guardian on the arena and standing
// where the felled ones lie. In every frame the camera stands above the ground under the
// character, outside her, with all of her in the picture, and the view does not jump back and
// forth between frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/BTGuardian.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/InputManager.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "platform/window/InputInjector.h"
#include "tests/game/app/LevelSuite.h"

namespace {

using platform::InputInjector;

// The look input that lowers the camera (data/config.xml inverts the mouse), pixels a frame.
constexpr int kLowerPixels = -60;

class CameraGround : public PlayerCameraLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    ASSERT_NO_FATAL_FAILURE(takePlayerCamera());
  }
  void TearDown() override {
    InputInjector::key('W', false);
    endLevel();
  }
  // This frame's view: above the ground the character stands on, outside her, all of her seen,
  // and no jump from the last frame's view.
  // A character struck in a fight may leave the ground for a moment: `standing` false then.
  void checkView(int frame, bool standing = true) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const Vector3 eye = camera->getPosition();
    const Vector3 feet = player->getPosition();
    ASSERT_TRUE(body->isOnGround() || frame < 0 || !standing);
    EXPECT_GT(eye.y, feet.y + 0.1f) << "under the ground at (" << eye.x << ", " << eye.y << ", " << eye.z << ")";
    const Vector3 chest = feet + Vector3(0.0f, 1.0f, 0.0f);
    EXPECT_GT(eye.distance(chest), 1.0f) << "inside the character";
    for (const Vector3& corner : {feet + Vector3(0.3f, 0.0f, 0.3f), feet + Vector3(-0.3f, 0.0f, -0.3f),
                                  feet + Vector3(0.3f, 1.8f, -0.3f), feet + Vector3(-0.3f, 1.8f, 0.3f)})
      EXPECT_TRUE(inView(corner)) << "the character's box leaves the picture at (" << corner.x << ", " << corner.y
                                  << ", " << corner.z << ")";
    if (lastFront.lengthSq() > 0.0f && camera->front.dot(lastFront) < std::cos(0.5f)) ++jumps;
    lastFront = camera->front;
  }
  // n frames with the look input held down (a move every `every` frames), each frame checked.
  void holdLookDown(int n, int every, int pixels = kLowerPixels) {
    for (int i = 0; i < n; ++i) {
      if (i % every == 0) InputInjector::mouseMove(0, pixels);
      frame();
      checkView(i);
      if (HasFailure()) return;
    }
  }

  Vector3 lastFront;
  int jumps = 0;
};

TEST_F(CameraGround, AtTheLowestPitchTheCameraStaysOverTheGroundWithTheWholeCharacterInView) {
  const struct Case {
    const char* where;
    Vector3 at;
    float yaw;  // the way po faces; the camera stands behind her
    int every;  // frames between moves of the mouse
    int pixels;
  } cases[] = {
      {"the start, the mouse moved in steps", {0.0f, 0.0f, 0.0f}, 0.0f, 60, kLowerPixels},
      {"the start, the mouse thrown", {0.0f, 0.0f, 0.0f}, 0.0f, 1, -400},
      // On the causeway's east edge facing west: the camera behind her hangs over the void.
      {"beside the causeway", {3.4f, 0.0f, -23.0f}, -1.5707964f, 15, kLowerPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_NO_FATAL_FAILURE(placeAt(c.at, c.yaw));
    lastFront = Vector3();
    jumps = 0;
    holdLookDown(c.every == 1 ? 5 : 240, c.every, c.pixels);
    for (int i = 0; i < 120 && !HasFailure(); ++i) {
      frame();
      checkView(i);
    }
    EXPECT_LT(controller->elevation(), 0.2f) << "the camera came down";
    EXPECT_EQ(jumps, 0);
  }
}

TEST_F(CameraGround, RunningFromTheViewFromAboveKeepsTheCameraOverTheGround) {
  // By the candles with the start's checkpoint block right behind po: the camera, lowered behind
  // her, meets the block and looks down on her from above. W runs her out from under it.
  ASSERT_NO_FATAL_FAILURE(placeAt(Vector3(3.5f, 0.0f, 7.6f), 0.0f));
  for (int i = 0; i < 60; ++i) {
    if (i % 10 == 0) InputInjector::mouseMove(0, kLowerPixels);
    frame();
  }
  InputInjector::key('W', true);
  frames(30);
  InputInjector::key('W', false);
  // Po stops; no input for eight seconds: the camera stays over the ground, behind her.
  lastFront = Vector3();
  jumps = 0;
  for (int i = 0; i < 240 && !HasFailure(); ++i) {
    frame();
    checkView(i);
  }
  EXPECT_EQ(jumps, 0);
  EXPECT_GT(player->getPosition().z, 9.0f) << "po ran";
}

TEST_F(CameraGround, FightingAGuardianKeepsTheCameraBehindTheCharacter) {
  AIPlayer* fighter = player->getComponent<AIPlayer>();
  ASSERT_NE(fighter, nullptr);
  fighter->pauseDead = true;  // the blows land but the fight goes on
  Entity* guardian = EntityManager::get().getEntityByName("guardian_a");
  ASSERT_NE(guardian, nullptr);
  // Po on the arena a step past guardian_a's post, her back to it: the camera behind her has the
  // guardian between itself and her, the statue's arms over her. Awake, it turns and fights her.
  ASSERT_NO_FATAL_FAILURE(placeAt(Vector3(-1.8f, 0.05f, -29.6f), 3.1415927f));
  guardian->enable();
  lastFront = Vector3();
  jumps = 0;
  for (int i = 0; i < 10 * 30 && !HasFailure(); ++i) {
    frame();
    checkView(i, false);
  }
  EXPECT_EQ(jumps, 0);
  EXPECT_TRUE(guardian->getComponent<BTGuardian>()->isActive());
  EXPECT_LT(guardian->getPosition().distanceXZ(player->getPosition()), 3.0f) << "the guardian came to fight";

  // Felled, it lies where it fought; po stands by it, the camera behind her over it.
  for (int blow = 0; blow < 3; ++blow) {
    EventParams p;
    p["damage"] = 100;
    p["damageType"] = 1;
    p["damageDir"] = Vector3(0, 0, -1);
    p["force"] = Vector3(0, 1, -2);
    p["isUnlockType"] = true;
    p["contactPos"] = guardian->getPosition();
    AIManager::get().sendMessage(static_cast<int>(guardian->getId()), "processImpact", &p);
    frames(3);
  }
  ASSERT_TRUE(runUntil([&] { return !guardian->getComponent<BTGuardian>()->isActive(); }, 15 * 30))
      << "the guardian did not fall";
  frames(30);
  const Vector3 fell = guardian->getPosition();
  ASSERT_NO_FATAL_FAILURE(placeAt(Vector3(fell.x, 0.05f, fell.z - 1.2f), 3.1415927f));
  lastFront = Vector3();
  jumps = 0;
  for (int i = 0; i < 3 * 30 && !HasFailure(); ++i) {
    frame();
    checkView(i);
  }
  EXPECT_EQ(jumps, 0);
  // Not straight down, and the mouse pitches the view at once: lowered, it looks up more.
  EXPECT_GT(camera->front.y, -0.8f) << "looking straight down";
  const float before = camera->front.y;
  for (int i = 0; i < 3; ++i) {
    InputInjector::mouseMove(0, kLowerPixels);
    frame();
  }
  EXPECT_GT(camera->front.y, before + 0.02f);
}

}  // namespace
