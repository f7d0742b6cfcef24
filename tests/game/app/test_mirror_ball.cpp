// The mirror ball in front of the pillars is a solid, on the stepped clock: the
// player left idle at the start, through the opening flight and the idle turn
// that swings the player's camera round toward the wisps until the ball is
// behind it, never has the eye inside the ball, and a run at it stops on its
// surface, as a run at a pane of glass stops at the glass. The camera moves that
// have no collision of their own (the flight, the accent between the pillars)
// keep the eye out of every static solid too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"
#include "platform/window/InputInjector.h"
#include "tests/game/app/LevelSuite.h"

namespace {

class MirrorBall : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    EntityManager& em = EntityManager::get();
    mainCamera = em.getEntityByTag("mainCamera");
    ASSERT_NE(mainCamera, nullptr);
    // The ball as drawn: its mesh's box, scaled and placed by its transform.
    Entity* ball = em.getEntityByName("mirror_ball");
    ASSERT_NE(ball, nullptr);
    const MeshRenderComp* drawn = ball->getComponent<MeshRenderComp>();
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn->getMesh(), nullptr);
    const float scale = ball->getTransform()->getLeft().length();
    centre = ball->getPosition() + drawn->getMesh()->getBounds().center * scale;
    radius = drawn->getMesh()->getBounds().size.x * 0.5f * scale;
    ASSERT_GT(radius, 1.0f);
  }
  void TearDown() override { endLevel(); }
  void frame() { step(); }
  // The eye the frame is drawn from, and the player's camera's (drawn once a flight hands over).
  void expectEyesOutsideBall(const char* when) {
    const CameraComp* active = hooks.getActiveCamera();
    ASSERT_NE(active, nullptr);
    const CameraComp* own = mainCamera->getComponent<CameraComp>();
    ASSERT_NE(own, nullptr);
    ASSERT_GT(active->getPosition().distance(centre), radius)
        << when << " at " << now << " s: the drawn eye is inside the ball";
    ASSERT_GT(own->getPosition().distance(centre), radius)
        << when << " at " << now << " s: the player's camera is inside the ball";
  }
  // The drawn eye is inside none of the level's static solids.
  void expectEyeInNoSolid(const char* when) {
    const std::string in = solidAround(hooks.getActiveCamera()->getPosition());
    ASSERT_EQ(in, "") << when << " at " << now << " s: the drawn eye is inside " << in;
  }
  // Turns the player to face the point and puts the player's camera behind, as at a respawn.
  void faceAndFollow(const Vector3& point) {
    const Vector3 from = player->getPosition();
    D3DXQUATERNION facing;
    D3DXQuaternionRotationYawPitchRoll(&facing, std::atan2(point.x - from.x, point.z - from.z), 0.0f, 0.0f);
    player->getTransform()->setRotation(facing);
    mainCamera->getComponent<ThirdPCameraController>()->follow("player");
  }
  float distanceXZToBall() const { return player->getPosition().distanceXZ(centre); }

  Entity* mainCamera = nullptr;
  Vector3 centre;
  float radius = 0.0f;
};

TEST_F(MirrorBall, IdleAtTheStartTheEyeStaysOutOfTheBall) {
  const Vector3 start = player->getPosition();
  const ThirdPCameraController* follow = mainCamera->getComponent<ThirdPCameraController>();
  ASSERT_NE(follow, nullptr);
  // The opening flight, six idle seconds, then the slow turn round the player toward the wisps,
  // which ends with the ball behind the player's camera, and six seconds of waiting there.
  float closestPlace = 1e9f;
  for (int i = 0; i < 60 * 30; ++i) {
    frame();
    ASSERT_NO_FATAL_FAILURE(expectEyesOutsideBall("idle"));
    ASSERT_NO_FATAL_FAILURE(expectEyeInNoSolid("idle"));
    closestPlace = std::min(closestPlace, follow->eye.distance(centre));
  }
  EXPECT_LT(player->getPosition().distanceXZ(start), 0.2f);  // nobody moved the player
  // The turn's own place for the eye lay inside the ball; the collision kept the drawn eye out.
  EXPECT_LT(closestPlace, radius) << "the turn no longer passes through the ball; the test shows nothing";
}

TEST_F(MirrorBall, ARunAtTheBallStopsOnItsSurface) {
  // Po stands at the start facing the ball's centre, the camera behind her, and runs at it.
  for (int i = 0; i < 30; ++i) frame();
  faceAndFollow(centre);
  const float before = distanceXZToBall();
  ASSERT_GT(before, radius + 1.5f);
  platform::InputInjector::key('W', true);
  float closest = before;
  for (int i = 0; i < 3 * 30; ++i) {
    frame();
    closest = std::min(closest, distanceXZToBall());
    ASSERT_NO_FATAL_FAILURE(expectEyesOutsideBall("running"));
  }
  platform::InputInjector::key('W', false);
  // Three seconds of running would carry her well past the centre: she came up against the
  // surface (and slid round it, as along any wall met not quite head-on), never into the ball.
  EXPECT_GT(closest, radius) << "the player ran into the ball";
  EXPECT_LT(closest, radius + 0.6f) << "the player did not reach the ball";
}

// A run straight at a pane of glass stops on the player's side of it: the wall mirror ahead of
// the start (3 wide at z 9) and the tinted pane in front of the left pillar (2.5 wide at z 1.5),
// run at past the clay block's end.
TEST_F(MirrorBall, ARunAtAPaneOfGlassStopsAtTheGlass) {
  const struct {
    const char* pane;
    Vector3 from;
  } runs[] = {
      {"mirror_wall", Vector3(-2.5f, 0.0f, 7.0f)},
      {"tinted_pane", Vector3(-3.6f, 0.0f, 3.5f)},
  };
  for (int i = 0; i < 30; ++i) frame();
  for (const auto& run : runs) {
    SCOPED_TRACE(run.pane);
    Entity* pane = EntityManager::get().getEntityByName(run.pane);
    ASSERT_NE(pane, nullptr);
    const Vector3 glass = pane->getPosition();
    ASSERT_TRUE(standAt(run.from));
    faceAndFollow(Vector3(run.from.x, 0.0f, glass.z));
    const float side = player->getPosition().z - glass.z;
    ASSERT_GT(std::fabs(side), 1.5f);
    platform::InputInjector::key('W', true);
    float closest = std::fabs(side);
    for (int i = 0; i < 3 * 30; ++i) {
      frame();
      const float offset = player->getPosition().z - glass.z;
      ASSERT_GT(offset * side, 0.0f) << "the player passed through the glass";
      closest = std::min(closest, std::fabs(offset));
    }
    platform::InputInjector::key('W', false);
    EXPECT_LT(closest, 0.8f) << "the player did not reach the glass";
  }
}

// Between the pillars the level script's accent sweeps from the player's camera round to the
// front of the player, with no collision of its own: its path keeps clear of the ball and the rest.
TEST_F(MirrorBall, TheAccentBetweenThePillarsStaysOutOfTheSolids) {
  for (int i = 0; i < 30; ++i) frame();
  faceAndFollow(player->getPosition() - Vector3(0, 0, 5));  // toward the trail, through "trigger_intro"
  platform::InputInjector::key('W', true);
  const CameraComp* accent = nullptr;
  for (int i = 0; i < 3 * 30 && accent == nullptr; ++i) {
    frame();
    ASSERT_NO_FATAL_FAILURE(expectEyesOutsideBall("running"));
    ASSERT_NO_FATAL_FAILURE(expectEyeInNoSolid("running"));
    const Entity* shot = EntityManager::get().getEntityByName("intro_accent");
    if (shot != nullptr && hooks.getActiveCamera() == shot->getComponent<CameraComp>()) accent = hooks.getActiveCamera();
  }
  platform::InputInjector::key('W', false);
  ASSERT_NE(accent, nullptr) << "the run did not start the accent";
  for (int i = 0; i < 8 * 30 && hooks.getActiveCamera() == accent; ++i) {
    frame();
    ASSERT_NO_FATAL_FAILURE(expectEyesOutsideBall("in the accent"));
    ASSERT_NO_FATAL_FAILURE(expectEyeInNoSolid("in the accent"));
  }
  EXPECT_NE(hooks.getActiveCamera(), accent);  // it gave the view back
}

}  // namespace
