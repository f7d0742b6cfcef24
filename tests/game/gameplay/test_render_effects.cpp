// The render-effect facade's own state: the characters' appearance time, the
// one-frame re-sort latch, the credits' end, the values it hands the effect
// each frame, and the calls that reach po's and hun's looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/effects/DemoRenderManager.h"
#include "game/core/GameplayManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "tests/game/render/RenderFixtures.h"

namespace {

uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

// Records the names of the floats handed to the effect.
class FloatLog : public fixtures::RecordingBackend {
 public:
  void setFloat(const char* name, float) override { floats.push_back(name); }
  void setFloatArray(const char* name, const float*, int) override { floats.push_back(name); }
  std::vector<std::string> floats;
};

class RenderEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    GameTimer::get().setClock(&steppedClock);
    g_nowMs = 1000;
    facade().init();
  }
  void TearDown() override {
    facade().reset();
    facade().setCreditsEndHook(nullptr);
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
  }
  static DemoRenderManager& facade() { return DemoRenderManager::get(); }
  static void frame(float dt) {
    GameTimer::get().delta = dt;
    facade().update();
  }
};

}  // namespace

TEST_F(RenderEffects, AppearanceTimeRisesToOneInHalfASecondAndRestartsOnEveryChange) {
  for (int i = 0; i < 30; ++i) frame(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(facade().getAppearanceTime(), 1.0f);
  frame(1.0f);
  EXPECT_FLOAT_EQ(facade().getAppearanceTime(), 1.0f);
  facade().onChangeToHun();  // without a sky: only the appearance restarts
  EXPECT_FLOAT_EQ(facade().getAppearanceTime(), 0.0f);
  frame(0.1f);
  EXPECT_NEAR(facade().getAppearanceTime(), 0.2f, 1e-6f);
  facade().onChangeToPo();
  EXPECT_FLOAT_EQ(facade().getAppearanceTime(), 0.0f);
}

TEST_F(RenderEffects, ASortRequestedThreeTimesIsServedOnce) {
  for (int i = 0; i < 3; ++i) facade().requestRenderListSort();
  EXPECT_TRUE(facade().isRenderListSortRequested());
  frame(0.016f);
  EXPECT_FALSE(facade().isRenderListSortRequested());
}

TEST_F(RenderEffects, TheCreditsEndOnTheFirstUpdateAfter22Point8Seconds) {
  int ended = 0;
  facade().setCreditsEndHook([&ended] { ++ended; });
  ControlSettings::get().commandOn = false;
  facade().playCredits();
  ASSERT_TRUE(facade().isCreditsPlaying());
  g_nowMs += 22800;  // exactly 22.8 s: not yet
  frame(0.0f);
  EXPECT_TRUE(facade().isCreditsPlaying());
  EXPECT_EQ(ended, 0);
  g_nowMs += 20;
  frame(0.0f);
  EXPECT_FALSE(facade().isCreditsPlaying());
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(ControlSettings::get().commandOn);
  frame(0.0f);
  EXPECT_EQ(ended, 1);

  // Without the video's entity nothing plays, and nothing ends by itself.
  EntityManager::get().clear();
  facade().playCredits();
  EXPECT_FALSE(facade().isCreditsPlaying());
}

TEST_F(RenderEffects, ALevelWithoutAPlayerGetsTheAppearanceTimeOnly) {
  FloatLog log;
  fixtures::ScopedBackend installed(&log);
  facade().findPlayerControllers();
  facade().setEffectParams();
  EXPECT_EQ(log.floats, std::vector<std::string>{"appearence_time"});
}

TEST_F(RenderEffects, PoCastsNoShadowWhileInvisibleAndHunGetsHisSkinBack) {
  fixtures::RecordingBackend backend;
  fixtures::ScopedBackend installed(&backend);
  Entity* po = new Entity;
  po->setTag("po");
  MeshRenderComp* poMesh = new MeshRenderComp;
  poMesh->setCastsShadow(true);
  po->addComponent(poMesh);
  EntityManager::get().addEntity(po);
  facade().startPoInvisibility(0.1f);
  EXPECT_FALSE(poMesh->getCastsShadow());
  facade().endPoInvisibility(0.2f);
  EXPECT_TRUE(poMesh->getCastsShadow());

  Entity* hun = new Entity;
  hun->setTag("hun");
  MeshRenderComp* hunMesh = new MeshRenderComp;
  Material* skin = new Material;
  skin->setName("hun_skin_smashed");
  hunMesh->addMaterial(skin);
  hun->addComponent(hunMesh);
  EntityManager::get().addEntity(hun);
  facade().restoreHunTexture();
  EXPECT_EQ(skin->getName(), "hun_d");
  EXPECT_EQ(skin->diffuse, nullptr);  // no "hun_d" and no "default" in this backend
  // Nothing to reach: no effect, no failure.
  facade().fadeInEnemy("nobody", 1.0f);
  facade().setEnemyMode("nobody", true);
  facade().startTheOther("nobody");
  facade().activateWhiteFadein();
  facade().activateReloadLifeEffect();
  facade().notifyPlayerHit();
}
