// The render-effect facade's own state: the characters' appearance time, the
// one-frame re-sort latch, the credits' end, the values it hands the effect
// each frame, and the calls that reach po's and hun's looks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/effects/DemoRenderManager.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/core/GameplayManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "tests/game/render/RenderFixtures.h"

namespace {

// The game timer reads this through steppedClock, so game time moves only when a test adds
// milliseconds. SetUp puts it at 1000 for every test, and the credits test moves it by hand, 22800
// and then 20 more.
uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

// Records the names of the floats handed to the effect.
class FloatLog : public fixtures::RecordingBackend {
 public:
  // Only the parameter's name is kept, not its value, so a test can compare which floats were
  // handed over. Arrays land in the same list as single floats.
  void setFloat(const char* name, float) override { floats.push_back(name); }
  void setFloatArray(const char* name, const float*, int) override { floats.push_back(name); }
  std::vector<std::string> floats;
};

// SetUp clears entities and events before the facade's init runs. TearDown resets the facade and
// drops the credits hook, because the hook's lambda captures a local of a test that has already
// returned.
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
  // Calls only the facade's update, not the gameplay manager's, so only the facade's own state
  // advances. The stepped clock does not move here.
  static void frame(float dt) {
    GameTimer::get().delta = dt;
    facade().update();
  }
};

}  // namespace

// Thirty frames of 1/60 s make 0.5 s and reach 1, so the time rises at 2 per second. A further 1 s
// frame shows it is capped at 1, and after a change 0.1 s gives 0.2.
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

// The requests set one latch rather than a count, so a single update clears it however many calls
// came before.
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
  // The end needs strictly more than 22.8 s. At 22800 ms the credits still play, and at 22820 they
  // end. The third frame shows the hook fires only once, and commandOn, cleared before
  // playCredits, is back on afterwards.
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
  // With no player controllers found, only the appearance time is handed to the effect, under the
  // parameter name as the effect spells it.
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
  // The material is renamed even when no texture is found. The recording backend resolves neither
  // name, so its diffuse stays null.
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

namespace {

// Records what a pre-render step hands the effect, in order, with values.
class PreRenderLog : public RenderBackend {
 public:
  // Known pointers are mapped back to names so the expected lists can be plain strings. Any other
  // pointer prints "none".
  void setTexture(const char* name, BaseTexture* t) override {
    calls.push_back("tex " + std::string(name) + " " + (t == mask ? "mask" : t == fallback ? "default" : "none"));
  }
  void setFloat(const char* name, float v) override { calls.push_back("float " + std::string(name) + " " + num(v)); }
  void setFloatArray(const char* name, const float* v, int count) override {
    std::string line = "floats " + std::string(name);
    for (int i = 0; i < count; ++i) line += " " + num(v[i]);
    calls.push_back(line);
  }
  void setTechnique(const char* name) override { calls.push_back("tech " + std::string(name)); }
  void commit() override { calls.push_back("commit"); }
  BaseTexture* namedTexture(const char* name) override {
    if (std::string(name) == "po_mask") return mask;
    return std::string(name) == "default" ? fallback : nullptr;
  }
  // Two decimals keep float noise out of the comparison. Adding 0.0f turns -0.0 into 0.0, so a
  // zero component prints "0.00".
  static std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v + 0.0f);  // + 0: no "-0.00"
    return buf;
  }
  // These addresses are only compared with the pointers the effect receives.
  BaseTexture* mask = reinterpret_cast<BaseTexture*>(0x100);
  BaseTexture* fallback = reinterpret_cast<BaseTexture*>(0x200);
  std::vector<std::string> calls;
};

}  // namespace

// The double forms over the file's 3 s along its curve (0, 0.5 at half time, 1), drawn
// with the see-through technique until it is whole, lit from the side the player is on.
TEST_F(RenderEffects, TheDarkDoubleFormsSeeThroughUntilWholeLitTowardsThePlayer) {
  PreRenderLog effect;
  fixtures::ScopedBackend installed(&effect);
  Entity* player = new Entity;
  player->setTag("player");
  player->setPosition(Vector3(3.0f, 50.0f, 4.0f));  // height does not count
  EntityManager::get().addEntity(player);
  EntityManager::get().findPlayer();
  Entity* other = new Entity;
  other->setName("po_the_other");
  MeshRenderComp* mesh = new MeshRenderComp;
  other->addComponent(mesh);
  auto* look = new TheOtherRenderController;
  other->addComponent(look);
  EntityManager::get().addEntity(other);
  other->init();
  EXPECT_FALSE(mesh->isActive()) << "hidden until started";
  EXPECT_EQ(mesh->getPreRenderComponent(), look);
  EXPECT_FLOAT_EQ(look->fadeDuration, 3.0f);

  look->start();
  EXPECT_TRUE(mesh->isActive());
  const char* const seeThrough = "tech tech_deferred_gbuffer_the_other_skin_no_zwrite";
  // Cumulative game time runs 0, 1.5, 2.7, 3.0 and 4.0 s through a 3 s fade, for example 2.7 / 3 =
  // 0.9. The see-through technique is expected only while the fade is below 1.
  const struct {
    float seconds;  // game time stepped before the draw
    const char* fade;
    bool seeThrough;
  } steps[] = {{0.0f, "0.00", true}, {1.5f, "0.50", true}, {1.2f, "0.90", true}, {0.3f, "1.00", false},
               {1.0f, "1.00", false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.fade);
    GameTimer::get().delta = s.seconds;
    // A zero step skips update, so the first draw shows the state right after start.
    if (s.seconds > 0.0f) look->update();
    effect.calls.clear();
    look->preRender();
    // The player's horizontal offset (3, 4), divided by its length 5, gives 0.6 and 0.8. The
    // height of 50 is dropped.
    std::vector<std::string> expected = {"tex texture_diffuse_2 mask", "floats the_other_fake_normal 0.60 0.00 0.80",
                                         std::string("float the_other_fade ") + s.fade};
    if (s.seeThrough) expected.push_back(seeThrough);
    expected.push_back("commit");
    EXPECT_EQ(effect.calls, expected);
  }

  // A player straight above, or none: no direction. An unknown mask draws the default texture.
  player->setPosition(Vector3(0.0f, 9.0f, 0.0f));
  // A player straight above has no horizontal offset, so fakeNormal returns the zero vector.
  EXPECT_EQ(look->fakeNormal(), Vector3(0.0f, 0.0f, 0.0f));
  EntityManager::get().clear();
  EntityManager::get().findPlayer();
  // This controller is never added to the entity manager, and no player remains after the clear.
  // Its mask name is unknown to namedTexture, which returns null, so preRender falls back to the
  // default texture.
  TheOtherRenderController alone;
  alone.setMaskName("hun_mask");
  alone.init();
  EXPECT_EQ(alone.fakeNormal(), Vector3(0.0f, 0.0f, 0.0f));
  effect.calls.clear();
  alone.preRender();
  ASSERT_FALSE(effect.calls.empty());
  EXPECT_EQ(effect.calls.front(), "tex texture_diffuse_2 default");
}
