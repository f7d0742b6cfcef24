// The cinematic camera (spline flights, accents, the earthquake, following an
// object) and the free-fly debug camera with its switch.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/AIManager.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"
#include "game/gameplay/cameras/FreeCamera.h"
#include "game/gameplay/cameras/TCameraController1stPerson.h"
#include "platform/base/Random.h"

namespace {

// One frame at 60 frames a second; clock() multiplies the game delta by the time scale but keeps
// smoothedDelta at this value.
constexpr float kDt = 1.0f / 60.0f;
using Cinematic = CinematicCameraControllerComp;

// Compares component by component, labelling any failure with what.
void expectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Checks both matrices, every frustum plane and one component each of front, up and left. It is
// used after degenerate setups to show no NaN or infinity reached the camera.
bool finiteView(const CameraComp& camera) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(camera.view.m[r][c]) || !std::isfinite(camera.viewProjection.m[r][c])) return false;
  for (const D3DXPLANE& p : camera.frustum)
    if (!std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(p.c) || !std::isfinite(p.d)) return false;
  return std::isfinite(camera.front.x) && std::isfinite(camera.up.y) && std::isfinite(camera.left.z);
}

// Each test gets a fresh listener that records the "type" parameter of every flight-ended event.
// TearDown removes it by the same key and puts the timer back to unscaled 1/60 s frames.
class CinematicCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    clock(1.0f);
    EventDispatcher::get().subscribe(Cinematic::kEndedEvent, [this](Event& e) {
      ended.push_back(e.params.get("type", std::string()));
    }, listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(Cinematic::kEndedEvent, listenerKey(this));
    GameTimer::get().timeScale = 1.0f;
    GameTimer::get().delta = kDt;
    GameTimer::get().smoothedDelta = kDt;
    AIManager::get().clear();
    EntityManager::get().clear();
  }
  // A frame of 1/60 s on the game's clock, scaled by the time scale.
  static void clock(float scale) {
    GameTimer::get().smoothedDelta = kDt;
    // With scale 0.5 the game delta is 1/120 s while the smoothed delta stays 1/60 s.
    GameTimer::get().delta = kDt * scale;
  }
  static Entity* add(const char* name, const char* tag, const Vector3& at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag(tag);
    e->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  // A camera entity with its cinematic controller, started.
  Cinematic* camera(Cinematic* controller, const Vector3& at = Vector3()) {
    Entity* e = add("shot", "camera", at);
    lens = new CameraComp;
    e->addComponent(lens);
    lens->setPerspective(1.2f, 1.5f, 0.1f, 500.0f);
    e->addComponent(controller);
    e->init();
    return controller;
  }
  // Points are added in the order given; the entity rather than the component is returned, since
  // the controller takes an entity as its subject.
  Entity* spline(std::initializer_list<Vector3> points) {
    Entity* e = add("path", "spline", Vector3());
    SplineComp* s = new SplineComp;
    for (const Vector3& p : points) s->addPoint(p);
    e->addComponent(s);
    return e;
  }
  CameraComp* lens = nullptr;
  std::vector<std::string> ended;
};

TEST_F(CinematicCamera, SixPointFlightEndsOnItsLastPointAfterThreeQuartersOfItsScaledSeconds) {
  const Vector3 points[] = {{0, 5, -5}, {0, 5, 0}, {4, 4, 2}, {8, 3, 0}, {12, 2, 4}, {16, 2, 8}};
  struct Case {
    float scale;
    int frames;  // 3 s of scaled time: the segments from point 1 to point 4, a second each
  } cases[] = {{1.0f, 180}, {0.5f, 360}};
  for (const Case& c : cases) {
    EntityManager::get().clear();
    ended.clear();
    clock(c.scale);
    Cinematic* flight =
        camera(new Cinematic(4.0f, spline({points[0], points[1], points[2], points[3], points[4], points[5]})));
    flight->requestState("followSpline");
    flight->update();  // takes the points and looks from point 1
    EXPECT_EQ(flight->getState(), "following");
    int frames = 0;
    // The 2000-frame cap stops a flight that never ends from looping forever.
    while (!flight->flightEnded() && frames < 2000) {
      flight->update();
      ++frames;
      // One third of the frames (60 or 120) is one segment past point 1, so the camera should be
      // at points[2].
      if (frames == c.frames / 3) expectNear(lens->getPosition(), points[2], 0.05f, "one segment in");
    }
    EXPECT_GE(frames, c.frames) << c.scale;
    // One extra frame is allowed for the rounding of summed frame times.
    EXPECT_LE(frames, c.frames + 1) << c.scale;
    EXPECT_EQ(lens->getPosition(), points[4]) << "the flight holds its last point";
    // Points 4 and 5 differ by (4, 0, 4), so the final view faces (1, 0, 1) normalised: x is
    // sqrt(0.5) and y is 0.
    EXPECT_NEAR(lens->front.x, std::sqrt(0.5f), 1e-5f);  // level, along (1, 0, 1)
    EXPECT_NEAR(lens->front.y, 0.0f, 1e-5f);
    // Thirty more updates neither move the camera nor report the end a second time.
    for (int i = 0; i < 30; ++i) flight->update();
    EXPECT_EQ(lens->getPosition(), points[4]);
    EXPECT_EQ(ended, std::vector<std::string>{"shot"}) << "reported once, with the camera's name";
    EXPECT_EQ(flight->getState(), "freeControl");
  }
}

// Three ways a flight cannot run: no subject entity, a spline of only two points, and zero
// seconds.
TEST_F(CinematicCamera, FlightsThatCannotFlyEndAtOnceWhereTheyAre) {
  struct Case {
    const char* what;
    bool withSpline;
    int points;
    float seconds;
  } cases[] = {{"no subject", false, 0, 4.0f}, {"two points", true, 2, 4.0f}, {"no seconds", true, 6, 0.0f}};
  for (const Case& c : cases) {
    EntityManager::get().clear();
    ended.clear();
    Entity* path = nullptr;
    if (c.withSpline) {
      path = spline({});
      for (int i = 0; i < c.points; ++i) path->getComponent<SplineComp>()->addPoint(Vector3(float(i), 1, 0));
    }
    Cinematic* flight = camera(new Cinematic(c.seconds, path), Vector3(7, 7, 7));
    flight->requestState("followSpline");
    // Three updates still give exactly one end report, and the camera placed at (7, 7, 7) keeps a
    // finite view.
    for (int i = 0; i < 3; ++i) flight->update();
    EXPECT_TRUE(flight->flightEnded()) << c.what;
    EXPECT_EQ(ended.size(), 1u) << c.what;
    EXPECT_TRUE(finiteView(*lens)) << c.what;
  }
}

TEST_F(CinematicCamera, AccentsCurveFromTheMainCameraToBesideTheirTargetOnUnscaledTime) {
  const Vector3 s0(1, 3, -4);
  struct Case {
    const char* state;
    bool onObject;
    Vector3 p0;
    Vector3 p2;
    Vector3 look;
  } cases[] = {
      // Beside the target: its front turned 30 degrees, times 2.5 (player) or 2.3, half a unit up.
      {"accentToPlayer", false, s0 + Vector3(6, 0, -3), Vector3(-1.25f, 0.5f, 2.1650635f), Vector3(0, 1.5f, 0)},
      {"accentToObject", true, s0 + Vector3(5, 0, -5), Vector3(2 - 1.15f, 0.5f, 5 + 1.9918584f), Vector3(2, 1.5f, 5)},
  };
  for (const Case& c : cases) {
    EntityManager::get().clear();
    add("player", "player", Vector3(0, 0, 0));
    Entity* urn = add("urn", "prop", Vector3(2, 0, 5));
    Cinematic* accent = camera(new Cinematic(2.0f, c.onObject ? urn : nullptr), s0);
    GameTimer::get().delta = 0.0f;  // the game stands still: the accent runs on
    accent->requestState(c.state);
    accent->update();
    // The accent's path is three control points: an offset start, the camera's own position s0,
    // and the spot beside the target.
    ASSERT_EQ(accent->points.size(), 3u) << c.state;
    expectNear(accent->points[0], c.p0, 1e-4f, c.state);
    expectNear(accent->points[1], s0, 1e-4f, c.state);
    expectNear(accent->points[2], c.p2, 1e-4f, c.state);
    expectNear(accent->pathLookTarget, c.look, 1e-4f, c.state);
    for (int i = 0; i < 10; ++i) accent->update();
    EXPECT_NEAR(lens->fov, 1.3f, 1e-4f) << "a hundredth of a radian wider each frame";
    // With delta at 0, 120 frames of 1/60 s make up the accent's two seconds.
    for (int i = 0; i < 110; ++i) accent->update();  // two seconds in all
    expectNear(lens->getPosition(), c.p2, 1e-4f, c.state);
    // The widening stops at pi/2.
    EXPECT_FLOAT_EQ(lens->fov, 1.5707964f) << "no wider than a right angle";
    accent->update();
    expectNear(lens->getPosition(), c.p2, 1e-4f, "it rests there");
    EXPECT_EQ(accent->getState(), "inAccent");
    accent->update();
    // The end is reported on the update after the camera comes to rest.
    EXPECT_EQ(ended, std::vector<std::string>{"shot"}) << "its end is reported once";
    ended.clear();
  }
}

// No player exists and the subject is null, so neither accent has a target.
TEST_F(CinematicCamera, AnAccentWithoutItsTargetStaysIdle) {
  Cinematic* accent = camera(new Cinematic(2.0f, nullptr), Vector3(1, 2, 3));
  for (const char* state : {"accentToPlayer", "accentToObject"}) {
    accent->requestState(state);
    accent->update();
    EXPECT_EQ(accent->getState(), "idle") << state;
    EXPECT_TRUE(accent->points.empty());
  }
}

TEST_F(CinematicCamera, EarthquakeRollsOneFrameAndBackTheNext) {
  // A fixed seed makes the roll sequence the same on every run.
  platform::srand(7);
  Cinematic* quake = camera(new Cinematic, Vector3(0, 2, 0));
  // The camera is turned first, so the roll is measured against a non-identity rotation.
  quake->getOwner()->getTransform()->rotateY(0.7f);
  const D3DXQUATERNION start = quake->getOwner()->getTransform()->getRotation();
  quake->requestState("earthquake");
  int rolled = 0;
  for (int frame = 0; frame < 40; ++frame) {
    // Read before the update: a frame that starts with a roll pending must end back at the start
    // rotation with jitter 0.
    const bool undo = quake->jitter != 0.0f;
    quake->update();
    const D3DXQUATERNION now = quake->getOwner()->getTransform()->getRotation();
    const float away = std::fabs(now.x - start.x) + std::fabs(now.y - start.y) + std::fabs(now.z - start.z) +
                       std::fabs(now.w - start.w);
    if (undo) {
      EXPECT_LT(away, 1e-5f) << "frame " << frame << " puts the roll back";
      EXPECT_EQ(quake->jitter, 0.0f);
    } else {
      // A roll is at most 54 * pi/180 * 0.01, about 0.0094 radians.
      EXPECT_LE(quake->jitter, 54 * 0.017453292f * 0.01f + 1e-7f);
      if (quake->jitter > 0.0f) {
        ++rolled;
        EXPECT_GT(away, 1e-6f) << "frame " << frame << " rolls";
      }
    }
  }
  // Over 40 frames, more than 10 must actually roll.
  EXPECT_GT(rolled, 10);
}

TEST_F(CinematicCamera, FollowingKeepsItsDistanceBehindTheObject) {
  Entity* walker = add("walker", "prop", Vector3(0, 0, 0));
  Cinematic* follow = camera(new Cinematic, Vector3(0, 2, -10));
  // Following is chosen by entity name.
  follow->follow("nobody");
  EXPECT_EQ(follow->getState(), "idle") << "an unknown name changes nothing";
  follow->follow("walker");
  ASSERT_EQ(follow->getState(), "followObject");
  for (int i = 0; i < 600; ++i) {
    // The walker moves 0.02 along z each frame, reaching 11.98 after 600 frames.
    walker->setPosition(Vector3(0, 0, 0.02f * float(i)));
    follow->update();
  }
  const float distance = lens->getPosition().distance(walker->getPosition());
  // After that run the camera should have settled between 3.2 and 4.2 units from the walker.
  EXPECT_GT(distance, 3.2f);
  EXPECT_LT(distance, 4.2f);
  EXPECT_LT(lens->getPosition().z, walker->getPosition().z) << "behind the object";
}

TEST(CameraAim, EyeOnItsTargetKeepsAValidView) {
  CameraComp fresh;
  fresh.setPerspective(1.2f, 1.5f, 0.1f, 100.0f);
  // The eye equals the target, so the look direction has zero length.
  fresh.lookAt(Vector3(3, 2, 1), Vector3(3, 2, 1), Vector3(0, 1, 0));
  EXPECT_TRUE(finiteView(fresh));
  CameraComp aimed;
  aimed.setPerspective(1.2f, 1.5f, 0.1f, 100.0f);
  aimed.lookAt(Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 1, 0));
  // A camera that already looked along +z keeps that front when handed a zero-length direction.
  aimed.lookAt(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
  EXPECT_TRUE(finiteView(aimed));
  EXPECT_NEAR(aimed.front.z, 1.0f, 1e-6f) << "it keeps looking the way it did";
}

class FreeFly : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeCamera::get().clear();
    GameplayManager::get().clear();
  }
};

TEST_F(FreeFly, MouseTurnsMiddleButtonSlidesAndThePitchStopsShortOfVertical) {
  Entity holder;
  CameraComp& camera = *new CameraComp;
  holder.addComponent(&camera);
  camera.setPerspective(1.2f, 1.5f, 0.1f, 100.0f);
  camera.lookAt(Vector3(1, 2, 3), Vector3(4, 2, 7), Vector3(0, 1, 0));
  TCameraController1stPerson fly(&camera);
  const Vector3 front = camera.front;
  // step takes mouse x and y movement and whether the middle button is held.
  fly.step(0, 0, false);
  expectNear(camera.front, front, 1e-5f, "no movement, no turn");
  expectNear(fly.position, Vector3(1, 2, 3), 1e-5f, "no movement, no slide");

  const Vector3 left = camera.left;
  fly.step(30, -20, true);
  expectNear(camera.front, front, 1e-5f, "sliding does not turn");
  // With the middle button held, the camera slides by (front * -dy - left * dx) * 0.02: for (30,
  // -20) that is front * 20 - left * 30, times 0.02.
  expectNear(fly.position, Vector3(1, 2, 3) + (front * 20.0f - left * 30.0f) * 0.02f, 1e-4f, "slid");

  fly.step(0, -100000, false);
  // Pitch is held just under pi/2 (1.5707963), so the view never looks straight up or down.
  EXPECT_NEAR(fly.pitch, 1.5707788f, 1e-6f);
  EXPECT_TRUE(finiteView(camera));
  fly.step(0, 100000, false);
  EXPECT_NEAR(fly.pitch, -1.5707788f, 1e-6f);
  EXPECT_TRUE(finiteView(camera));
}

TEST_F(FreeFly, TheSwitchShowsTheFreeCameraAndGivesTheViewBack) {
  FreeCamera& free = FreeCamera::get();
  CameraComp main;
  main.setPerspective(1.0f, 2.0f, 0.3f, 180.0f);
  Entity player;
  player.setPosition(Vector3(5, 0, 5));
  free.create(&main, player.getTransform());
  CameraComp* fly = free.getCamera();
  ASSERT_NE(fly, nullptr);
  // The free camera copies the main camera's field of view, aspect and near plane but uses a far
  // plane of 600.
  EXPECT_FLOAT_EQ(fly->fov, 1.0f);
  EXPECT_FLOAT_EQ(fly->aspect, 2.0f);
  EXPECT_FLOAT_EQ(fly->znear, 0.3f);
  EXPECT_FLOAT_EQ(fly->zfar, 600.0f);
  // Created near the player: (5, 0, 5) becomes (3, 1, 5).
  EXPECT_EQ(fly->getPosition(), Vector3(3, 1, 5));
  free.create(&main, nullptr);
  EXPECT_EQ(free.getCamera(), fly) << "one per level";
  EXPECT_FALSE(free.getController()->isActive()) << "it moves only while shown";

  CameraComp cinematic;
  // Each step gives the switch state before the call, the camera currently in use, the camera
  // viewChange should return (nullptr for none), and the switch state after.
  struct Step {
    bool shown;
    CameraComp* active;
    CameraComp* change;
    bool shownAfter;
  } steps[] = {
      {false, &main, nullptr, false},
      {true, &main, fly, true},        // shown
      {true, fly, nullptr, true},
      {false, fly, &main, false},      // given back
      {true, &main, fly, true},
      {true, &cinematic, nullptr, false},  // a script took the view: the switch follows
      {false, &cinematic, nullptr, false},
  };
  // The controller is active exactly while the free camera is shown.
  for (const Step& s : steps) {
    free.shown = s.shown;
    EXPECT_EQ(free.viewChange(s.active), s.change);
    EXPECT_EQ(free.shown, s.shownAfter);
    EXPECT_EQ(free.getController()->isActive(), s.shownAfter);
  }
  free.clear();
  EXPECT_EQ(free.getEntity(), nullptr);
  free.shown = true;
  // After clear no free camera exists, so the call returns nullptr and turns the switch off.
  EXPECT_EQ(free.viewChange(&main), nullptr) << "no free camera outside a level";
  EXPECT_FALSE(free.shown);
}

}  // namespace
