// The guardian's looks on a stepped game clock: its fade between stone and
// life, the crumbling mode that hides the mesh after 1.9 s, leaving the mode,
// the values each draw hands the shader, and the facade that finds the
// guardian by name. Effect calls go to a recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/effects/DemoRenderManager.h"
#include "game/effects/EnemyRenderController.h"
#include "game/gameplay/EnemyBuilders.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "tests/game/gameplay/EffectLog.h"

namespace {

uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

class EnemyLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    GameTimer::get().setClock(&steppedClock);
    GameTimer::get().timeScale = 1.0f;
    g_nowMs = 100000;
    RenderBackend::install(&fx);
    guardian = new Entity;
    guardian->setName("guardian_a");
    mesh = new MeshRenderComp;
    material = new Material;
    mesh->addMaterial(material);
    guardian->addComponent(mesh);
    attachEnemyLook(guardian);
    look = guardian->getComponent<EnemyRenderController>();
    EntityManager::get().addEntity(guardian);
    guardian->init();
  }
  void TearDown() override {
    RenderBackend::install(nullptr);
    GameplayManager::get().clear();
    EntityManager::get().clear();
    GameTimer::get().setClock(nullptr);
  }
  /// Moves the game clock by the seconds and runs the per-frame updates.
  void after(float seconds) {
    g_nowMs += static_cast<uint32_t>(std::lround(seconds * 1000.0f));
    GameplayManager::get().update();
  }

  EffectLog fx{{"gordi_d", "gordi_n", "gordi_s", "gordi_vivo_e", "gordi_vivo_d", "default"}};
  Entity* guardian = nullptr;
  MeshRenderComp* mesh = nullptr;
  Material* material = nullptr;
  EnemyRenderController* look = nullptr;
};

TEST_F(EnemyLooks, TheBuilderMakesItTheMeshsPreRenderStepWithTheGuardiansTextures) {
  EXPECT_EQ(mesh->getPreRenderComponent(), look);
  EXPECT_EQ(material->getName(), "gordi");
  // Right after init the fade ran from time 0 over 2 s towards stone: stone at any later time.
  after(0.0f);
  EXPECT_FLOAT_EQ(look->fadeValue, 0.0f);
  EXPECT_FLOAT_EQ(look->modeEndTime, -1.0f);

  fx.calls.clear();
  look->fadeIn(2.0f);
  after(1.0f);
  look->preRender();  // as the mesh calls it before each material
  const std::vector<std::string> expected = {
      "bool entity_invisible_is_fade_in 0", "float entity_invisible_start_time 0.000",
      "float entity_invisible_end_time -1.000", "float enemy_enemy_mode_factor 0.500", "int enemy_mode 1",
      "tex texture_diffuse_2 gordi_vivo_d", "commit"};
  EXPECT_EQ(fx.calls, expected);
}

TEST_F(EnemyLooks, FadesTowardsLifeAndBackToStoneOnTheClock) {
  const struct {
    bool in;
    float time;
    float at;
    float value;
  } cases[] = {
      {true, 2.0f, 0.0f, 0.0f},  {true, 2.0f, 1.0f, 0.5f}, {true, 2.0f, 2.0f, 1.0f},
      {true, 2.0f, 5.0f, 1.0f},  {false, 2.0f, 1.0f, 0.5f}, {false, 2.0f, 2.0f, 0.0f},
      {false, 0.8f, 0.4f, 0.5f}, {true, 1.5f, 0.75f, 0.5f},
      {true, 0.0f, 0.0f, 1.0f},  // a fade of no length is over at once, not NaN
      {false, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    if (c.in)
      look->fadeIn(c.time);
    else
      look->fadeOut(c.time);
    after(c.at);
    EXPECT_NEAR(look->fadeValue, c.value, 1e-3f) << (c.in ? "in " : "out ") << c.time << " at " << c.at;
    EXPECT_EQ(look->fadeDirection, c.in ? 1 : 0);
  }
}

TEST_F(EnemyLooks, TheModeHidesTheMeshAfter1_9sUnlessLeftBefore) {
  const float start = GameTimer::get().getTime();
  look->enterMode();
  EXPECT_TRUE(look->modeOn);
  EXPECT_FLOAT_EQ(look->modeStartTime, start);
  EXPECT_FLOAT_EQ(look->modeEndTime, start + 20.0f);
  after(1.0f);
  EXPECT_TRUE(mesh->isActive());
  // Left after one second: the mesh stays, the window closes now, the fade turns to stone over 1 s.
  look->fadeIn(0.0f);
  after(0.0f);
  look->leaveMode();
  after(2.0f);
  EXPECT_TRUE(mesh->isActive());
  EXPECT_FALSE(look->modeOn);
  EXPECT_FLOAT_EQ(look->modeStartTime, look->modeEndTime);
  EXPECT_EQ(look->fadeDirection, 0);
  EXPECT_FLOAT_EQ(look->fadeDuration, 1.0f);
  EXPECT_FLOAT_EQ(look->fadeValue, 0.0f);

  look->enterMode();
  after(1.85f);
  EXPECT_TRUE(mesh->isActive());  // not before 1.9 s have passed
  after(0.1f);
  EXPECT_FALSE(mesh->isActive());
  // Leaving (a scene reset) draws it again at once.
  look->leaveMode();
  EXPECT_TRUE(mesh->isActive());
}

TEST_F(EnemyLooks, TheFacadeFindsTheGuardianByNameAndIgnoresTheRest) {
  DemoRenderManager& facade = DemoRenderManager::get();
  facade.fadeInEnemy("guardian_a", 1.5f);
  EXPECT_EQ(look->fadeDirection, 1);
  EXPECT_FLOAT_EQ(look->fadeDuration, 1.5f);
  facade.fadeOutEnemy("guardian_a", 0.8f);
  EXPECT_EQ(look->fadeDirection, 0);
  EXPECT_FLOAT_EQ(look->fadeDuration, 0.8f);
  facade.setEnemyMode("guardian_a", true);
  EXPECT_TRUE(look->modeOn);
  facade.setEnemyMode("guardian_a", false);
  EXPECT_FALSE(look->modeOn);

  // Nobody of that name, or somebody without the controller: nothing happens.
  Entity* plain = new Entity;
  plain->setName("rock");
  EntityManager::get().addEntity(plain);
  for (const char* name : {"nobody", "rock"}) {
    facade.fadeInEnemy(name, 1.0f);
    facade.fadeOutEnemy(name, 1.0f);
    facade.setEnemyMode(name, true);
  }
  EXPECT_FALSE(look->modeOn);
  EXPECT_EQ(look->fadeDirection, 0);
}

}  // namespace
