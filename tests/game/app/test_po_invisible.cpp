// Po's invisibility through a death, in-process on the stepped clock: she
// turns invisible and runs off the ground's rim; back at the checkpoint she is
// seen again (her skin drawn solid, her shadow cast, her neck balls lit with the
// charge the respawn gives back) and E makes her invisible again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerPo.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/effects/InvisibilityController.h"
#include "game/effects/NeckBallComp.h"
#include "game/render/MeshRenderComp.h"
#include "platform/window/InputInjector.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;  // about the player's run, units per second

class PoInvisible : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    EntityManager& em = EntityManager::get();
    controller = player->getComponent<AIPlayer>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->getState(), "po");
    Entity* poEntity = em.getEntityByTag("po");
    ASSERT_NE(poEntity, nullptr);
    po = poEntity->getComponent<AIPlayerPo>();
    look = poEntity->getComponent<InvisibilityController>();
    mesh = poEntity->getComponent<MeshRenderComp>();
    ASSERT_NE(po, nullptr);
    ASSERT_NE(look, nullptr);
    ASSERT_NE(mesh, nullptr);
    for (int i = 0; i < 6; ++i) {
      Entity* ball = em.getEntityByName("ball_" + std::to_string(i));
      ASSERT_NE(ball, nullptr) << i;
      balls.push_back(ball->getComponent<NeckBallComp>());
      ASSERT_NE(balls.back(), nullptr) << i;
    }
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event&) { ++respawns; },
                                     listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    endLevel();
  }
  void pressE() {
    platform::InputInjector::key('E', true);
    frame();
    platform::InputInjector::key('E', false);
    frames(3);
  }
  int litBalls() const {
    int lit = 0;
    for (const NeckBallComp* ball : balls) lit += ball->isLit() ? 1 : 0;
    return lit;
  }

  AIPlayer* controller = nullptr;
  AIPlayerPo* po = nullptr;
  InvisibilityController* look = nullptr;
  MeshRenderComp* mesh = nullptr;
  std::vector<NeckBallComp*> balls;
  int respawns = 0;
};

TEST_F(PoInvisible, ADeathWhileInvisibleEndsTheInvisibleLookAndGivesTheChargeBack) {
  ASSERT_TRUE(runUntil([&] { return po->getState() == "idle"; }, 60));
  pressE();
  ASSERT_TRUE(po->invisible);
  ASSERT_TRUE(look->isInvisible());
  EXPECT_FALSE(mesh->getCastsShadow());
  EXPECT_EQ(litBalls(), 0);

  // Off the ground's west rim, as a run carries her, and down below the level.
  ASSERT_TRUE(standAt(Vector3(-18.5f, 0, 0)));
  ASSERT_TRUE(po->invisible) << "still within her ten seconds";
  ASSERT_TRUE(runUntil([&] { return respawns == 1; }, 240, Vector3(-kRunSpeed, 0, 0)));
  frame();

  // Seen again at once: no fade left to run, her solid skin, her shadow, the lights off her.
  EXPECT_FALSE(po->invisible);
  EXPECT_TRUE(controller->isVisible());
  EXPECT_FALSE(look->isInvisible());
  EXPECT_FALSE(look->fadeIn);
  EXPECT_LE(look->endTime, GameTimer::get().getTime());
  EXPECT_STREQ(look->currentTechnique(), InvisibilityController::kTechSkin);
  EXPECT_TRUE(mesh->getCastsShadow());
  // The respawn gives the whole charge back, and every neck ball shows it.
  EXPECT_EQ(litBalls(), 6);

  // So it stays, well past the ten seconds an invisibility could still have had to run.
  frames(15 * 30);
  EXPECT_FALSE(look->isInvisible());
  EXPECT_EQ(litBalls(), 6);

  // And E turns her invisible again, the look with it.
  ASSERT_TRUE(runUntil([&] { return po->getState() == "idle"; }, 60));
  pressE();
  EXPECT_TRUE(po->invisible);
  EXPECT_TRUE(look->isInvisible());
  EXPECT_EQ(litBalls(), 0);
}

}  // namespace
