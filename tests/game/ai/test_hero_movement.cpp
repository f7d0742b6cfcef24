// Character movement: the easing of the velocity, the turn tables, the quick
// half turn, and the spline states that need a spline.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/CharacterMovements.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kTick = 1.0f / 60.0f;
constexpr float kDeg = 0.01745329238474369f;

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameTimer::get().delta = kDt;
    AIManager::get().init();
    EntityManager& em = EntityManager::get();
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    movements = new CharacterMovements;
    player->addComponent(movements);
    em.addEntity(player);
    Entity* cam = new Entity;
    cam->setName("mainCamera");
    CameraComp* camera = new CameraComp;
    cam->addComponent(camera);
    em.addEntity(cam);
    // The camera looks along +z, the way the player faces.
    camera->lookAt(Vector3(0, 2, -4), Vector3(0, 2, 0), Vector3(0, 1, 0));
  }
  void TearDown() override {
    AIManager::get().clear();
    EntityManager::get().clear();
  }
  void addSpline() {
    Entity* e = new Entity;
    e->setName("cameraspline");
    SplineComp* spline = new SplineComp;
    for (float z : {0.0f, 1.0f, 2.0f}) spline->addPoint(Vector3(0, 0, z));
    e->addComponent(spline);
    EntityManager::get().addEntity(e);
  }
  float facing() const {
    const Vector3 f = player->getTransform()->getFront();
    return std::atan2(f.x, f.z);
  }
  Entity* player = nullptr;
  CharacterMovements* movements = nullptr;
};

TEST_F(MovementTest, DirectionTableGivesTheFacingAndTheDirectionCode) {
  player->init();
  const struct {
    int first, second;
    float moveAngleDegrees;
    float degrees;
    int direction;  // moveDirection afterwards (-1: left unchanged)
  } cases[] = {
      {0, 1, 0.0f, 315.0f, 0},  {0, 3, 0.0f, 45.0f, 0},    {1, 0, 0.0f, 270.0f, 1},
      {2, 2, 0.0f, 180.0f, 2},  {3, -1, 0.0f, 90.0f, 3},   {0, 2, 30.0f, 30.0f, 0},
      {1, 3, -10.0f, 0.0f, -1}, {5, 0, 0.0f, 0.0f, -1},    {2, 0, 100.0f, 100.0f, 2},
  };
  for (const auto& c : cases) {
    movements->moveAngle = c.moveAngleDegrees * kDeg;
    movements->moveDirection = -1;
    EXPECT_NEAR(movements->directionToAngle(c.first, c.second), c.degrees * kDeg, 1e-4f)
        << c.first << "," << c.second;
    EXPECT_EQ(movements->moveDirection, c.direction) << c.first << "," << c.second;
  }
}

TEST_F(MovementTest, VelocityEasesInAtWalkingPaceThenRunsAndDecaysOnRelease) {
  player->init();
  float expected = 0.0f;
  int frame = 0;
  for (; frame < 12; ++frame) {
    movements->moveRelativeToCamera(0.0f);
    // The target is one unit a second for the first tenth of a second, then the run speed; the
    // velocity is what a 1/60 s carries, eased twice in a frame of 1/30 s.
    const float target = movements->movingTime <= 0.1f ? kTick : movements->playerSpeed * kTick;
    for (int step = 0; step < 2; ++step) expected = expected * 0.85f + target * 0.15f;
    movements->update();
    EXPECT_NEAR(movements->velocity.z, expected, 1e-5f) << "frame " << frame;
  }
  EXPECT_GT(player->getPosition().z, 0.1f);
  movements->update();  // released
  EXPECT_NEAR(movements->velocity.z, expected * 0.85f * 0.85f, 1e-5f);
  EXPECT_FLOAT_EQ(movements->movingTime, 0.0f);
  movements->playerSpeed = 9.0f;  // a script's change counts from the next frame
  movements->moveRelativeToCamera(0.0f);
  movements->update();
  movements->moveRelativeToCamera(0.0f);
  movements->update();
  movements->moveRelativeToCamera(0.0f);
  movements->update();
  movements->moveRelativeToCamera(0.0f);
  movements->update();
  EXPECT_GT(movements->velocity.z, expected * 0.85f * 0.85f * 0.85f * 0.85f);
}

TEST_F(MovementTest, TurnsSnapSmoothOrSpinAsAHalfTurn) {
  player->init();
  // Two degrees away: snaps at once.
  movements->moveRelativeToCamera(2.0f * kDeg);
  movements->update();
  EXPECT_NEAR(std::fabs(facing()), 2.0f * kDeg, 1e-3f);
  // 175 degrees away: a half turn at four turns a second, then idle again.
  movements->moveRelativeToCamera(175.0f * kDeg);
  movements->update();
  EXPECT_EQ(movements->getState(), "rotate180");
  int frames = 0;
  while (movements->getState() == "rotate180" && frames < 20) {
    movements->update();
    ++frames;
  }
  EXPECT_EQ(movements->getState(), "idle");
  EXPECT_EQ(frames, 4);  // 173 degrees at 48 degrees a frame (720 a second)
  EXPECT_NEAR(std::fabs(facing()), 175.0f * kDeg, 0.05f);
}

TEST_F(MovementTest, ASmoothTurnAndARunLetGoTakeTheSameSecondsAtAnyFrameRate) {
  player->init();
  // 60 degrees asked for 0.2 s: a sixth of what is left per 1/60 s leaves 60 * (5/6)^12 degrees
  // at every rate (a turn by frames swung 120 degrees at 5 frames a second, past the aim). Then
  // a second's run let go for a second: the slide is as long at every rate.
  for (float fps : {60.0f, 10.0f, 5.0f}) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    GameTimer::get().delta = 1.0f / fps;
    player->getTransform()->setPosition(Vector3());
    player->getTransform()->setRotation(D3DXQUATERNION(0, 0, 0, 1));
    movements->resetFields();
    const int frames = static_cast<int>(std::lround(0.2f * fps));
    for (int i = 0; i < frames; ++i) {
      movements->moveRelativeToCamera(60.0f * kDeg);
      movements->update();
    }
    EXPECT_NEAR(std::fabs(facing()), 60.0f * kDeg * (1.0f - std::pow(5.0f / 6.0f, 12.0f)), 0.01f);
    for (int i = 0; i < static_cast<int>(fps); ++i) {
      movements->moveRelativeToCamera(0.0f);
      movements->update();
    }
    const Vector3 released = player->getPosition();
    for (int i = 0; i < static_cast<int>(fps); ++i) movements->update();
    // 0.85 / 0.15 steps of a 1/60 s run's length.
    EXPECT_NEAR(player->getPosition().distanceXZ(released), movements->playerSpeed / 60.0f * 0.85f / 0.15f, 0.01f);
  }
  GameTimer::get().delta = kDt;
}

TEST_F(MovementTest, ATurnSettlesOnTheHeadingAtSlowFramesToo) {
  // A quarter turn asked for every frame, as a held key does, at 60, 10, 5 and 1 frames a second.
  for (float dt : {1.0f / 60.0f, 0.1f, 0.2f, 1.0f}) {
    SCOPED_TRACE(dt);
    TearDown();
    SetUp();
    GameTimer::get().delta = dt;
    player->init();
    for (int i = 0; i < 600 && i * dt < 2.0f; ++i) {
      movements->moveRelativeToCamera(90.0f * kDeg);
      movements->update();
    }
    EXPECT_NEAR(std::fabs(facing()), 90.0f * kDeg, 2.0f * kDeg);
  }
}

TEST_F(MovementTest, LookingStraightDownTheKeysKeepTheirDirectionsOnScreen) {
  // A wall right behind the character: the camera looks down on him from straight above, the
  // top of its picture where it looked before. W runs up the picture, S down, A and D to its
  // sides, as they do from behind.
  const float w = 0.0f, a = 270.0f * kDeg, s = 180.0f * kDeg, d = 90.0f * kDeg;  // the keys' headings
  const struct Case {
    const char* what;
    Vector3 eye, at, upHint;
    float heading;
    Vector3 expected;
  } cases[] = {
      {"behind, W", {0, 2, -4}, {0, 1.5f, 0}, {0, 1, 0}, w, {0, 0, 1}},
      {"behind, S", {0, 2, -4}, {0, 1.5f, 0}, {0, 1, 0}, s, {0, 0, -1}},
      {"behind, A", {0, 2, -4}, {0, 1.5f, 0}, {0, 1, 0}, a, {1, 0, 0}},
      {"behind, D", {0, 2, -4}, {0, 1.5f, 0}, {0, 1, 0}, d, {-1, 0, 0}},
      {"down with +z up the picture, W", {0, 5, 0}, {0, 1.5f, 0}, {0, 0, 1}, w, {0, 0, 1}},
      {"down with +z up the picture, S", {0, 5, 0}, {0, 1.5f, 0}, {0, 0, 1}, s, {0, 0, -1}},
      {"down with +z up the picture, A", {0, 5, 0}, {0, 1.5f, 0}, {0, 0, 1}, a, {1, 0, 0}},
      {"down with +z up the picture, D", {0, 5, 0}, {0, 1.5f, 0}, {0, 0, 1}, d, {-1, 0, 0}},
      {"down with +x up the picture, W", {0, 5, 0}, {0, 1.5f, 0}, {1, 0, 0}, w, {1, 0, 0}},
      {"down with +x up the picture, S", {0, 5, 0}, {0, 1.5f, 0}, {1, 0, 0}, s, {-1, 0, 0}},
      {"down with +x up the picture, A", {0, 5, 0}, {0, 1.5f, 0}, {1, 0, 0}, a, {0, 0, -1}},
      {"down with +x up the picture, D", {0, 5, 0}, {0, 1.5f, 0}, {1, 0, 0}, d, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CameraComp* camera = EntityManager::get().getEntityByName("mainCamera")->getComponent<CameraComp>();
    camera->lookAt(c.eye, c.at, c.upHint);
    player->init();
    for (int i = 0; i < 30; ++i) {
      movements->moveRelativeToCamera(c.heading);
      movements->update();
    }
    Vector3 moved = player->getPosition();
    moved.y = 0.0f;
    ASSERT_GT(moved.length(), 0.5f);
    EXPECT_GT(moved.dot(c.expected) / moved.length(), 0.99f) << moved.x << ", " << moved.z;
  }
}

TEST_F(MovementTest, SplineStatesNeedTheCameraSpline) {
  player->init();
  movements->requestState("race");
  movements->requestState("walk");
  movements->update();
  EXPECT_EQ(movements->getState(), "idle");
  movements->startRotate180OnRace(0);
  EXPECT_EQ(movements->getState(), "idle");
  movements->raceMove(0);
  movements->update();
}

TEST_F(MovementTest, AWalkAlongTheSplineEndsInDoNothing) {
  addSpline();
  player->init();
  movements->requestState("walk");
  for (int i = 0; i < 600 && movements->getState() != "doNothing"; ++i) movements->update();
  EXPECT_EQ(movements->getState(), "doNothing");
  EXPECT_GT(player->getPosition().z, 1.5f);
}

}  // namespace
