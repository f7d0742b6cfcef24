// Checkpoints and their candles under a hand-driven game clock: the candle's
// start (burning at flicker 1.0 with the light's own values captured, then out
// after its delay), lighting by a checkpoint within Manhattan reach, a command
// taken back before the delay, the shader parameters of a checkpoint's draw,
// and the gameplay helper's reach around the player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/RandomGenerator.h"
#include "game/gameplay/CandleComp.h"
#include "game/gameplay/CheckpointComp.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/render/LightComp.h"
#include "game/render/RenderBackend.h"
#include "tests/game/core/EntityFixtures.h"

namespace {

uint32_t g_ms = 0;
uint32_t fakeClock() { return g_ms; }

// What a checkpoint's draw asks of the effect.
class EffectLog : public RenderBackend {
 public:
  void setTexture(const char* name, BaseTexture* t) override { log.push_back(std::string("tex ") + name + (t ? " lit" : " none")); }
  void setBool(const char* name, bool v) override { log.push_back(std::string("bool ") + name + (v ? " 1" : " 0")); }
  void setFloat(const char* name, float v) override { log.push_back(std::string("float ") + name + " " + std::to_string(v)); }
  BaseTexture* namedTexture(const char* name) override {
    return std::string(name) == "checkpoint_d_on" ? reinterpret_cast<BaseTexture*>(0x1000) : nullptr;
  }
  std::vector<std::string> log;
};

class Checkpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    g_ms = 10000;
    GameTimer::get() = GameTimer(&fakeClock);
    IntRandomGenerator::get().setSeed(7);
  }
  void TearDown() override {
    GameplayManager::get().clear();
    EntityManager::get().clear();
    GameTimer::get() = GameTimer();
  }
  // Moves the game clock on and runs the gameplay update once.
  void at(float seconds) {
    g_ms = 10000 + static_cast<uint32_t>(std::lround(seconds * 1000.0f));
    GameplayManager::get().update();
  }
  Entity* add(const std::string& name, const std::string& tag, const Vector3& at) { return fixtures::addEntity(name, tag, at); }
  // A candle below its own light (intensity 2, radii 0.5 and 3), as the level places them.
  CandleComp* candle(const std::string& name, const Vector3& at, LightComp** lightOut = nullptr) {
    Entity* holder = add(name + "_light", "pointlight", at);
    LightComp* light = new LightComp;
    light->setIntensity(2.0f);
    light->setRadii(0.5f, 3.0f);
    holder->addComponent(light);
    Entity* e = add(name, "candle", at);
    e->setParent(holder);
    CandleComp* c = new CandleComp;
    e->addComponent(c);
    c->init();
    c->onSceneLoaded();
    if (lightOut != nullptr) *lightOut = light;
    return c;
  }
  CheckpointComp* checkpoint(const std::string& name, const Vector3& at) {
    CheckpointComp* c = new CheckpointComp;
    add(name, "checkpoint", at)->addComponent(c);
    return c;
  }
};

TEST_F(Checkpoints, ACandleStartsBurningAtFullFlickerWithItsLightsOwnValues) {
  LightComp* light = nullptr;
  CandleComp* c = candle("c", Vector3(), &light);
  EXPECT_EQ(c->flameState, 1);
  EXPECT_FLOAT_EQ(c->flicker, 1.0f);
  EXPECT_FLOAT_EQ(c->baseIntensity, 2.0f);
  EXPECT_FLOAT_EQ(c->baseRadius, 3.0f);
  EXPECT_GE(c->delay, 0.0f);
  EXPECT_LE(c->delay, CandleComp::kMaxDelay);

  // Burning frames keep the light near what the level gave it, never 0 or unbounded.
  for (int i = 0; i < 30; ++i) {
    GameplayManager::get().update();
    EXPECT_GE(c->flicker, 0.7f);
    EXPECT_LE(c->flicker, 1.0f);
    EXPECT_NEAR(light->getIntensity(), 2.0f * c->flicker, 1e-5f);
    EXPECT_NEAR(light->getMaxRadius(), 3.0f * c->flicker, 1e-5f);
    EXPECT_LE(light->getMinRadius(), light->getMaxRadius());
  }
}

TEST_F(Checkpoints, ACandleGoesOutAfterItsDelayAndFollowsCommandsAfterIt) {
  LightComp* light = nullptr;
  CandleComp* c = candle("c", Vector3(), &light);
  c->delay = 0.5f;
  // Commanded out at game time -1: out on the first update after delay - 1 s of game time.
  at(0.0f);
  EXPECT_EQ(c->flameState, 0);
  EXPECT_FALSE(light->isActive());

  c->lightUp();  // at 0.0
  at(0.5f);      // the delay must be passed, not reached
  EXPECT_EQ(c->flameState, 0);
  at(0.6f);
  EXPECT_EQ(c->flameState, 1);
  EXPECT_TRUE(light->isActive());

  // Put out and lit again before the delay ran: the candle never went out.
  c->putOut();
  at(0.8f);
  c->lightUp();
  at(1.5f);
  EXPECT_EQ(c->flameState, 1);
}

TEST_F(Checkpoints, ACommandTakenBackBeforeTheDelayNeverLightsAnOutCandle) {
  CandleComp* c = candle("c", Vector3());
  c->delay = 1.0f;
  at(0.5f);
  ASSERT_EQ(c->flameState, 0);
  c->lightUp();
  at(1.0f);
  c->putOut();
  for (float t = 1.1f; t < 4.0f; t += 0.1f) {
    at(t);
    EXPECT_EQ(c->flameState, 0) << t;
  }
}

TEST_F(Checkpoints, ActivationLightsTheEnabledCandlesWithinManhattanReach) {
  CheckpointComp* cp = checkpoint("cp", Vector3(0, 0, 0));
  CandleComp* near = candle("near", Vector3(20, 5, 10));   // 35: on the boundary, inside
  CandleComp* far = candle("far", Vector3(20, 5, 10.5f));  // 35.5
  CandleComp* disabled = candle("disabled", Vector3(1, 0, 0));
  disabled->getOwner()->disable();
  add("bare", "candle", Vector3(2, 0, 0));  // tagged but without a candle: skipped
  at(0.0f);
  at(2.0f);  // every candle is out by now (delays are at most 1.5 s)

  cp->setState(true);
  EXPECT_TRUE(cp->isOn);
  EXPECT_FLOAT_EQ(cp->activationTime, GameTimer::get().getTime());
  EXPECT_TRUE(near->lit);
  EXPECT_FALSE(far->lit);
  EXPECT_FALSE(disabled->lit);
  at(2.0f + CandleComp::kMaxDelay + 0.01f);
  EXPECT_EQ(near->flameState, 1);
  EXPECT_EQ(far->flameState, 0);

  cp->onSceneReset();
  EXPECT_FALSE(cp->isOn);
  EXPECT_FALSE(near->lit);
}

TEST_F(Checkpoints, TheDrawSeesTheLitLookOnlyWhileOn) {
  EffectLog fx;
  RenderBackend::install(&fx);
  CheckpointComp* cp = checkpoint("cp", Vector3());
  EXPECT_FLOAT_EQ(cp->activationTime, 4294967296.0f);
  cp->preRender();
  EXPECT_EQ(fx.log, (std::vector<std::string>{"bool checkpoint_is_on 0"}));
  fx.log.clear();
  g_ms = 12500;
  cp->setState(true);
  cp->preRender();
  EXPECT_EQ(fx.log, (std::vector<std::string>{"tex texture_checkpoint_diffuse_on lit",
                                              "float checkpoint_start_time " + std::to_string(13.5f),  // the clock's 12.5 s + 1
                                              "bool checkpoint_is_on 1"}));
  RenderBackend::install(nullptr);
}

TEST_F(Checkpoints, TheHelperSwitchesTheEnabledCheckpointsWithin25OfThePlayer) {
  add("player", "player", Vector3(100, 0, 100));
  EntityManager::get().findPlayer();
  struct Case {
    const char* name;
    Vector3 offset;
    bool enabled;
    bool lit;
  } cases[] = {
      {"in_reach", Vector3(10, 0, 10), true, true},
      {"on_boundary", Vector3(-20, 0, 5), true, true},
      {"diagonal_30", Vector3(20, 0, 10), true, false},  // straight distance 22.4, Manhattan 30
      {"disabled", Vector3(1, 0, 0), false, false},
  };
  std::vector<CheckpointComp*> made;
  for (const Case& c : cases) {
    made.push_back(checkpoint(c.name, Vector3(100, 0, 100) + c.offset));
    if (!c.enabled) made.back()->getOwner()->disable();
  }
  GameplayHelper::get().activateCheckpointsNearPlayer(true);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->isOn, cases[i].lit) << cases[i].name;
}

TEST_F(Checkpoints, TheHelperDoesNothingWithoutAPlayer) {
  CheckpointComp* cp = checkpoint("cp", Vector3());
  EntityManager::get().findPlayer();
  GameplayHelper::get().activateCheckpointsNearPlayer(true);
  EXPECT_FALSE(cp->isOn);
}

}  // namespace
