// The level script's functions that take a number or a Location, handed NaN, +inf or -inf
// (a script's division by zero): each call is refused with one line naming the script's
// place, nothing of the level changes (nor is anything queued on the cascade), and the
// script goes on. A player far out stays a target the third-person camera follows.
#include "tests/game/logic/LogicFixture.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "game/ai/AIManager.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "tests/game/core/EntityFixtures.h"

namespace {

class NonFiniteNumbers : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    enterTestLevel(&hooks);
    LogicController::get().registerFloatParam("speed", &speed);
    GameTimer::get().delta = 0.1f;
    player = fixtures::addEntity("player", "player", {1, 2, 3});
    Entity* main = fixtures::addEntity("mainCamera", "mainCamera", {0, 3, -4});
    third = new ThirdPCameraController;
    main->addComponent(third);
    main->addComponent(new CameraComp);
    main->init();
    third->follow("player");
    Entity* path = fixtures::addEntity("path", "spline", {0, 5, -20});
    SplineComp* spline = new SplineComp;
    for (float z : {-20.0f, -15.0f, -10.0f, -5.0f, 0.0f, 5.0f}) spline->addPoint(Vector3(0, 5, z));
    path->addComponent(spline);
    EntityManager::get().findPlayer();
    ASSERT_TRUE(LogicManager::get().doString(
        "SLB.using(SLB) lc = LogicControl.get() fx = RenderEffects.get() PLAYER = lc:getEntityId('player')"));
  }
  void TearDown() override {
    LogicController::get().unregisterFloatParam("speed", &speed);
    leaveTestLevel();
    LogicFixture::TearDown();
  }
  /// What a call could change: the player's place, the camera's pitch, the float parameter, the
  /// cascade, the entities (a camera made) and the scene's camera switches.
  std::string state() const {
    const LogicController& lc = LogicController::get();
    std::ostringstream out;
    out.precision(9);
    const Vector3 at = player->getTransform()->getPosition();
    out << at.x << " " << at.y << " " << at.z << " pitch " << third->pitchAngle << " speed " << speed << " cascade "
        << lc.getCascade().size() << "/" << lc.getCascadeTextBytes() << " entities "
        << EntityManager::get().getEntities().size() << " switches " << hooks.cameras.size();
    return out.str();
  }

  CameraHooks hooks;
  Entity* player = nullptr;
  ThirdPCameraController* third = nullptr;
  float speed = 4.0f;
};

TEST_F(NonFiniteNumbers, EachLevelFunctionRefusesThemWithItsPlaceAndChangesNothing) {
  struct Case {
    const char* code;  // # stands for the number
    const char* told;  // the refusal after the place, %s the number
  };
  const Case cases[] = {
      // A Location made where the player stands: its refused create leaves it there.
      {"local L = lc:getPhysicPosition(lc:getEntityByTag('player')) L:create(#, 0, 0) lc:repositionTAG('player', L)",
       "Location:create: argument 1 is %s, not a finite number; the call is refused"},
      {"local L = lc:getPhysicPosition(lc:getEntityByTag('player')) L:create(0, 0, #) lc:repositionTAG('player', L)",
       "Location:create: argument 3 is %s, not a finite number; the call is refused"},
      {"local L = lc:getPhysicPosition(lc:getEntityByTag('player')) L.y = # lc:repositionTAG('player', L)",
       "Location.y: the value is %s, not a finite number; it is refused"},
      {"lc:repositionID(#, Location())",
       "LogicControl:repositionID: argument 1 is %s, not a finite number; the call is refused"},
      {"lc:objectTo(PLAYER, #)", "LogicControl:objectTo: argument 2 is %s, not a finite number; the call is refused"},
      {"RESULT = lc:getEntityById(#)",
       "LogicControl:getEntityById: argument 1 is %s, not a finite number; the call is refused"},
      {"lc:changeCameraPitch(#)",
       "LogicControl:changeCameraPitch: argument 1 is %s, not a finite number; the call is refused"},
      {"lc:setParam('speed', #)", "LogicControl:setParam: argument 2 is %s, not a finite number; the call is refused"},
      {"lc:wait(#)", "LogicControl:wait: argument 1 is %s, not a finite number; the call is refused"},
      {"lc:playAnimation('player', 'idle', #)",
       "LogicControl:playAnimation: argument 3 is %s, not a finite number; the call is refused"},
      {"lc:activateFollowCamera('f', 'player', #)",
       "LogicControl:activateFollowCamera: argument 3 is %s, not a finite number; the call is refused"},
      {"lc:activateAccentCamera('a', 'player', #)",
       "LogicControl:activateAccentCamera: argument 3 is %s, not a finite number; the call is refused"},
      {"lc:activateSplineCamera('s', 'path', #)",
       "LogicControl:activateSplineCamera: argument 3 is %s, not a finite number; the call is refused"},
      {"lc:playFadeCinematic(#)",
       "LogicControl:playFadeCinematic: argument 1 is %s, not a finite number; the call is refused"},
      {"fx:playFadeCinematic(#)",
       "RenderEffects:playFadeCinematic: argument 1 is %s, not a finite number; the call is refused"},
  };
  const struct {
    const char* lua;
    const char* told;
  } numbers[] = {{"0/0", "nan"}, {"1/0", "inf"}, {"-1/0", "-inf"}};
  LogicController& lc = LogicController::get();
  for (const bool cascade : {false, true}) {
    // With the cascade on and held by a long wait, a call that is taken would queue its text.
    lc.executeOnCascade = cascade;
    if (cascade) {
      ASSERT_TRUE(LogicManager::get().doString("lc:wait(100)"));
    }
    for (const Case& c : cases) {
      for (const auto& number : numbers) {
        std::string code = c.code;
        code.replace(code.find('#'), 1, number.lua);
        ASSERT_TRUE(LogicManager::get().doString("RESULT = 'untouched' AFTER = nil"));
        const std::string before = state();
        logLines().clear();
        EXPECT_TRUE(LogicManager::get().doString(code + " AFTER = 'ran'")) << code << ": "
                                                                        << LogicManager::get().getLastError();
        EXPECT_EQ(state(), before) << code;
        EXPECT_EQ(eval("AFTER"), "ran") << code;  // the script goes on
        char told[200];
        std::snprintf(told, sizeof told, c.told, number.told);
        ASSERT_EQ(logLines().size(), 1u) << code;
        EXPECT_EQ(logLines()[0], std::string("level script: [string \"--[SLB]...\"]:2: ") + told) << code;
        EXPECT_EQ(eval("RESULT"), code.find("RESULT =") == 0 ? "nil" : "untouched") << code;
      }
    }
  }
  lc.executeOnCascade = false;
  // The same calls with numbers are taken.
  logLines().clear();
  ASSERT_TRUE(LogicManager::get().doString("local L = Location() L:create(5, 6, 7) lc:repositionTAG('player', L) "
                                           "lc:changeCameraPitch(10) lc:setParam('speed', 2)"));
  EXPECT_TRUE(logLines().empty());
  EXPECT_EQ(player->getTransform()->getPosition(), Vector3(5, 6, 7));
  EXPECT_NEAR(third->pitchAngle, 0.17453f, 1e-4f);
  EXPECT_EQ(speed, 2.0f);
}

TEST_F(NonFiniteNumbers, ThePlayerFarOutIsFollowedByTheCamera) {
  // Far past the thousandths an int holds: the camera's test of whether its target moved
  // truncates them without leaving the numbers' range (the sanitized suite stops otherwise).
  logLines().clear();
  for (const char* at : {"1e30, 0, 0", "0, -3e38, 0", "0, 0, 2.5e6", "-2.5e6, 1, 1"}) {
    ASSERT_TRUE(LogicManager::get().doString(std::string("local L = Location() L:create(") + at +
                                             ") lc:repositionTAG('player', L)"))
        << at;
    for (int i = 0; i < 3; ++i) third->update();
  }
  EXPECT_TRUE(logLines().empty()) << logLines()[0];
}

}  // namespace
