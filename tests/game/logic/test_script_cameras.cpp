// The level script's cameras, called from Lua on a level scene with a scripted
// clock: accents, spline flights (on a new camera or on the third-person one),
// the third-person camera's pitch, controllers attached by name, what a flight's
// end tells the script, and state names a script gets wrong.
#include "tests/game/logic/LogicFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"

namespace {

class ScriptCameras : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    enterTestLevel(&hooks);
    ASSERT_TRUE(run("SLB.using(SLB) lc = LogicControl.get()"));
    GameTimer::get().delta = 0.1f;
    GameTimer::get().smoothedDelta = 0.1f;
    // The third-person camera behind a player at the origin, and a path for flights.
    add("player", "player", {0, 0, 0});
    Entity* main = add("mainCamera", "mainCamera", {0, 3, -4});
    third = new ThirdPCameraController;
    main->addComponent(third);
    main->addComponent(new CameraComp);
    main->init();
    third->follow("player");
    Entity* path = add("path", "spline", {0, 5, -20});
    SplineComp* spline = new SplineComp;
    for (float z : {-20.0f, -15.0f, -10.0f, -5.0f, 0.0f, 5.0f}) spline->addPoint(Vector3(0, 5, z));
    path->addComponent(spline);
    add("urn", "prop", {4, 0, 4});
    EntityManager::get().findPlayer();  // initialises the level's entities
  }
  void TearDown() override {
    leaveTestLevel();
    LogicFixture::TearDown();
  }
  static bool run(const std::string& code) { return LogicManager::get().doString(code); }
  static Entity* add(const char* name, const char* tag, Vector3 at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag(tag);
    e->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  static CinematicCameraControllerComp* cinematicOf(const char* name) {
    const Entity* e = EntityManager::get().getEntityByName(name);
    return e ? e->getComponent<CinematicCameraControllerComp>() : nullptr;
  }
  // A frame of the level on the scripted clock: the AI (the cameras), then the script's cascade.
  static void frame() {
    AIManager::get().update();
    LogicController::get().stepCascade(GameTimer::get().delta);
  }
  CameraHooks hooks;
  ThirdPCameraController* third = nullptr;
};

TEST_F(ScriptCameras, AccentCamerasStartFromTheMainCameraTowardsTheirTarget) {
  struct Case {
    const char* code;
    const char* made;   // the camera entity made, or null
    const char* state;  // its controller's state after its first frame
  } cases[] = {
      {"lc:activateAccentCamera('a1', 'player', 2)", "a1", "inAccent"},
      {"lc:activateAccentCamera('a2', 'urn', 2)", "a2", "inAccent"},
      {"lc:activateAccentCamera('a3', 'nobody', 2)", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    hooks.cameras.clear();
    logLines().clear();
    ASSERT_TRUE(run(c.code)) << LogicManager::get().getLastError();
    if (c.made == nullptr) {
      EXPECT_EQ(LogicController::get().getEntityId("a3"), -1);
      EXPECT_TRUE(hooks.cameras.empty());
      EXPECT_EQ(logLines().size(), 1u) << "a missing target is reported";
      continue;
    }
    CinematicCameraControllerComp* accent = cinematicOf(c.made);
    ASSERT_NE(accent, nullptr) << c.made;
    EXPECT_EQ(accent->getOwner()->getTag(), "camera");
    EXPECT_EQ(accent->getState(), std::string(c.made) == "a1" ? "accentToPlayer" : "accentToObject");
    const Vector3 mainEye = EntityManager::get().getEntityByTag("mainCamera")->getPosition();
    EXPECT_EQ(accent->getOwner()->getPosition(), mainEye) << "it starts at the main camera";
    EXPECT_EQ(hooks.cameras, std::vector<std::string>{c.made});
    accent->update();
    EXPECT_EQ(accent->getState(), c.state);
    EXPECT_EQ(accent->points[1], mainEye);
  }
}

TEST_F(ScriptCameras, SplineCamerasFlyToTheEndAndTellTheScriptOnce) {
  ASSERT_TRUE(run("ended = 0\n"
                  "function cinematic_ended_fly() ended = ended + 1 lc:changeActualCameraTo('mainCamera') end\n"
                  "lc:activateSplineCamera('fly', 'path', 2)"));
  CinematicCameraControllerComp* flight = cinematicOf("fly");
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->getState(), "followSpline");
  EXPECT_EQ(hooks.cameras, std::vector<std::string>{"fly"});
  const CameraComp* lens = flight->getOwner()->getComponent<CameraComp>();
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(lens->viewProjection.m[r][r])) << "aimed at its own eye";
  // Six points in two seconds: a flight of three half-second segments, 15 frames of 0.1 s.
  for (int i = 0; i < 15; ++i) frame();
  EXPECT_EQ(eval("ended"), "0");
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(eval("ended"), "1");
  EXPECT_EQ(lens->getPosition(), Vector3(0, 5, 0)) << "on the last point it flies to";
  EXPECT_EQ(hooks.cameras, (std::vector<std::string>{"fly", "mainCamera"}));

  struct Case {
    const char* code;
    int entitiesMade;
    std::vector<std::string> cameras;
  } cases[] = {
      {"lc:activateSplineCamera('mainCamera', 'path', 3)", 0, {}},  // the third-person camera follows it
      {"lc:activateSplineCamera('lost', 'no_path', 3)", 0, {}},
  };
  for (const Case& c : cases) {
    hooks.cameras.clear();
    const size_t before = EntityManager::get().getEntities().size();
    ASSERT_TRUE(run(c.code)) << LogicManager::get().getLastError();
    EXPECT_EQ(EntityManager::get().getEntities().size(), before) << c.code;
    EXPECT_EQ(hooks.cameras, c.cameras) << c.code;
  }
  EXPECT_EQ(third->getState(), "followSpline");
  EXPECT_NE(third->spline, nullptr);
}

TEST_F(ScriptCameras, CascadedFlightHoldsTheNextCommandForItsSeconds) {
  ASSERT_TRUE(run("lc.executeOnCascade = true\n"
                  "lc:activateSplineCamera('fly', 'path', 2)\n"
                  "lc:changeActualCameraTo('mainCamera')\n"
                  "lc.executeOnCascade = false"));
  EXPECT_EQ(hooks.cameras, std::vector<std::string>{"fly"});
  for (int i = 0; i < 19; ++i) frame();
  EXPECT_EQ(hooks.cameras, std::vector<std::string>{"fly"});
  frame();
  frame();
  EXPECT_EQ(hooks.cameras, (std::vector<std::string>{"fly", "mainCamera"}));
}

TEST_F(ScriptCameras, PitchAndControllersByName) {
  ASSERT_TRUE(run("lc:changeCameraPitch(90)"));
  EXPECT_NEAR(third->pitchAngle, 1.5708f, 1e-4f);
  EXPECT_LE(third->elevation(), third->maxElevation + 1e-3f) << "the eye stays within its limits";
  ASSERT_TRUE(run("lc:changeCameraPitch(-20)"));
  EXPECT_NEAR(third->elevation(), -20.0f * 0.017453292f, 0.02f);

  ASSERT_TRUE(run("lc:addCinematicCameraController('urn')"));
  ASSERT_NE(cinematicOf("urn"), nullptr);
  EXPECT_EQ(cinematicOf("urn")->getState(), "idle");
  logLines().clear();
  ASSERT_TRUE(run("lc:addCinematicCameraController('nobody')"));
  EXPECT_EQ(logLines().size(), 1u);
  // The urn has no camera: following from it is reported, and its frames still run.
  logLines().clear();
  ASSERT_TRUE(run("lc:getEntityByTag('prop'):follow('player')"));
  EXPECT_EQ(logLines().size(), 1u);
  EXPECT_EQ(cinematicOf("urn")->getState(), "idle");
  frame();

  // Without a third-person camera the calls that need one are reported and do nothing.
  EntityManager::get().getEntityByTag("mainCamera")->setTag("retired");
  logLines().clear();
  ASSERT_TRUE(run("lc:changeCameraPitch(10) lc:activateSplineCamera('mainCamera', 'path', 3)"));
  EXPECT_EQ(logLines().size(), 2u);
  ASSERT_TRUE(run("lc:activateAccentCamera('a', 'player', 1)"));
  EXPECT_EQ(LogicController::get().getEntityId("a"), -1);
}

TEST_F(ScriptCameras, AnUnknownStateIsALuaErrorAndTheStateStays) {
  ASSERT_TRUE(run("lc:addCinematicCameraController('urn')"));
  ASSERT_TRUE(run("lc:pushStateTo('urn', 'earthquake')"));
  EXPECT_EQ(cinematicOf("urn")->getState(), "earthquake");
  EXPECT_FALSE(run("lc:pushStateTo('urn', 'earthquack')"));
  EXPECT_NE(LogicManager::get().getLastError().find("no state \"earthquack\""), std::string::npos)
      << LogicManager::get().getLastError();
  EXPECT_EQ(cinematicOf("urn")->getState(), "earthquake");
  // From the cascade the error is reported and the next command still runs.
  ASSERT_TRUE(run("lc.executeOnCascade = true\n"
                  "lc:wait(0.1)\n"
                  "lc:pushStateTo('urn', 'idel')\n"
                  "lc:pushStateTo('urn', 'idle')\n"
                  "lc.executeOnCascade = false"));
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_EQ(cinematicOf("urn")->getState(), "idle");
  EXPECT_NE(LogicManager::get().getLastError().find("no state \"idel\""), std::string::npos);
}

}  // namespace
