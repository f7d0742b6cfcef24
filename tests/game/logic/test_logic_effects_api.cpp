// The level script's render-effect calls ("RenderEffects") and the
// "LogicControl" calls that reach the effects, the particles and the player,
// each called through the binder with its arguments missing and present: a
// missing or wrong argument is a Lua error that leaves the engine alone, a
// missing entity or component makes the call do nothing, and a present one
// reaches the component (here fakes that record what they are asked, where
// the engine keeps nothing to look at).
#include "tests/game/logic/LogicFixture.h"

#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/effects/DemoRenderManager.h"
#include "game/effects/EffectTargets.h"
#include "game/postprocess/IPostProcessComp.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/MeshRenderComp.h"

namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

// A post-process effect that records its starts.
class FakeEffect : public IPostProcessComp {
 public:
  void start(float duration, const Vector3* position, const PostProcessParams*) override {
    lastDuration = duration;
    lastPosition = position != nullptr ? *position : Vector3(-99, -99, -99);
    ++starts;
  }
  bool render(RenderTexture*, RenderTexture*) override { return false; }
  using IPostProcessComp::render;
  int starts = 0;
  float lastDuration = -1.0f;
  Vector3 lastPosition;
};

class FakeLooks : public Component, public ILifeLook, public IHdrFades, public IHdrZones, public ISmashWave {
 public:
  void startReloadLife() override { calls().push_back("reloadLife"); }
  void setShaderParams() override {}
  void onHit() override { calls().push_back("hit"); }
  void startWhiteFadein() override { calls().push_back("whiteFadein"); }
  void startBlackFadein() override { calls().push_back("blackFadein"); }
  void enterDarkZone() override { calls().push_back("darkZone"); }
  void enterDefaultZone() override { calls().push_back("defaultZone"); }
  void startSmash(const Vector3& p) override { calls().push_back("smashWave " + std::to_string(int(p.x))); }
  void setEffectParams() override {}
};

// A character's controller that knows one state.
class OneStateController : public aicontroller {
 public:
  void registerStates() override {
    addState("idle", &OneStateController::idle);
    changeState("idle");
  }
  void idle() {}
};

class LogicEffectsApiTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    calls().clear();
    LogicManager::get().boot("testlevel");
    ASSERT_TRUE(LogicManager::get().doString("SLB.using(SLB) lc = LogicControl.get() fx = RenderEffects.get()"));
    PostProcessManager& post = PostProcessManager::get();
    for (const char* name : {"radial_blur", "cinematic_post_process", "FinalWhiteFadein", "displacement_map"}) {
      effects.push_back(new FakeEffect);
      post.registerNamed(name, effects.back());
    }
  }
  void TearDown() override {
    LogicController::get().executeOnCascade = false;
    LogicController::get().resetCascade();
    PostProcessManager::get().reset();
    for (FakeEffect* e : effects) delete e;
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    DemoRenderManager::get().reset();
    AIManager::get().clear();
    LogicFixture::TearDown();
  }
  FakeEffect* effect(int i) { return effects[size_t(i)]; }
  // The player (named and tagged "player") at x 7 with the fake looks, and the sky with them too.
  void addPlayerAndSky() {
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    player->getTransform()->setPosition(Vector3(7, 0, 0));
    player->addComponent(new FakeLooks);
    controller = new AIPlayer;
    player->addComponent(controller);
    EntityManager::get().addEntity(player);
    EntityManager::get().findPlayer();
    Entity* sky = new Entity;
    sky->setName("skybox");
    sky->setTag("skybox");
    sky->addComponent(new FakeLooks);
    EntityManager::get().addEntity(sky);
    DemoRenderManager::get().findPlayerControllers();
  }
  void run(const std::string& code) {
    EXPECT_TRUE(LogicManager::get().doString(code)) << code << ": " << LogicManager::get().getLastError();
  }
  bool fails(const std::string& code) { return !LogicManager::get().doString(code); }

  std::vector<FakeEffect*> effects;
  Entity* player = nullptr;
  AIPlayer* controller = nullptr;
};

}  // namespace

TEST_F(LogicEffectsApiTest, EveryCallWithAMissingOrWrongArgumentIsALuaErrorThatChangesNothing) {
  const char* const wrong[] = {
      "fx:enableRadialBlur()",       "fx:enableRadialBlur(1)",        "fx:playFadeCinematic()",
      "fx:activateBlackFadeout(1)",  "fx:activateReloadLifeEffect(1)", "fx:activateDarkZoneState(1)",
      "fx:activateDefautZoneState(1)", "lc:playAnimation('player', 'idle')", "lc:restorePlayersLife(1)",
      "lc:enableRace(1)",            "lc:playTheOther()",             "lc:activateWhiteFadein(1)",
      "lc:playFadeCinematic()",      "lc:activateDefaultLight(1)",    "lc:playCredits(1)",
      "lc:stopParticle()",           "lc:playParticle()",             "lc:playParticle({})",
      "lc:playParticleOnPosition('fire')", "RenderEffects.enableRadialBlur(nil, Location())"};
  addPlayerAndSky();
  for (const char* code : wrong) EXPECT_TRUE(fails(code)) << code;
  EXPECT_TRUE(calls().empty());
  for (FakeEffect* e : effects) EXPECT_EQ(e->starts, 0);
}

TEST_F(LogicEffectsApiTest, RenderEffectsReachTheirComponentsAndDoNothingWithoutThem) {
  struct Case {
    const char* code;
    const char* call;   // what the looks record, "" for nothing
    int effect;         // the effect started, -1 none
    float duration;
  };
  const Case cases[] = {
      {"fx:enableRadialBlur(Location())", "", 0, 0.5f},
      {"fx:playFadeCinematic(3)", "", 1, 10.0f},
      {"fx:playFadeCinematic(25)", "", 1, 10.0f},
      {"fx:activateBlackFadeout()", "blackFadein", -1, 0},
      {"fx:activateReloadLifeEffect()", "reloadLife", -1, 0},
      {"fx:activateDarkZoneState()", "darkZone", -1, 0},
      {"fx:activateDefautZoneState()", "defaultZone", -1, 0},
      {"lc:activateWhiteFadein()", "whiteFadein", 2, 0.0f},
      {"lc:activateDefaultLight()", "defaultZone", -1, 0},
      {"lc:playFadeCinematic(2)", "", 1, 10.0f},
  };
  // Without a player or a sky only the post-process effects run.
  for (const Case& k : cases) {
    calls().clear();
    const int before = k.effect >= 0 ? effect(k.effect)->starts : 0;
    run(k.code);
    EXPECT_TRUE(calls().empty()) << k.code;
    if (k.effect >= 0) {
      EXPECT_EQ(effect(k.effect)->starts, before + 1) << k.code;
    }
  }
  addPlayerAndSky();
  for (const Case& k : cases) {
    calls().clear();
    run(k.code);
    EXPECT_EQ(calls().empty() ? std::string() : calls().back(), k.call) << k.code;
    if (k.effect >= 0) {
      EXPECT_FLOAT_EQ(effect(k.effect)->lastDuration, k.duration) << k.code;
    }
  }
  // The blur is centred on the player, whatever the script passes.
  run("local l = Location() l:create(1, 2, 3) fx:enableRadialBlur(l)");
  EXPECT_EQ(effect(0)->lastPosition, Vector3(7, 0, 0));
  // A smash rings the screen and starts the vegetation's wave, both at the player.
  calls().clear();
  Event smash("smash");
  EventDispatcher::get().subscribe("smash", [](Event& e) { DemoRenderManager::get().onSmash(e); }, 1);
  EventDispatcher::get().sendEvent(smash);
  EXPECT_EQ(effect(3)->lastPosition, Vector3(7, 0, 0));
  EXPECT_EQ(calls(), std::vector<std::string>{"smashWave 7"});
}

TEST_F(LogicEffectsApiTest, LogicControlReachesTheDoublesTheParticlesAndThePlayer) {
  // Nothing to reach: the calls do nothing.
  for (const char* code : {"lc:playTheOther('po')", "lc:restorePlayersLife()", "lc:enableRace()",
                           "lc:playAnimation('player', 'anything', 1)", "lc:playParticleOnPosition('fire', 'nobody')",
                           "lc:stopParticle('fire')", "lc:playCredits()"})
    run(code);
  EXPECT_FALSE(DemoRenderManager::get().isCreditsPlaying());

  // Po's double: hidden until started, then forming from nothing.
  Entity* double_ = new Entity;
  double_->setName("po_the_other");
  MeshRenderComp* mesh = new MeshRenderComp;
  double_->addComponent(mesh);
  TheOtherRenderController* look = new TheOtherRenderController;
  double_->addComponent(look);
  EntityManager::get().addEntity(double_);
  double_->init();
  EXPECT_FALSE(mesh->isActive());
  run("lc:playTheOther('po')");
  EXPECT_TRUE(mesh->isActive());
  EXPECT_EQ(look->fader.value, 0.0f);
  EXPECT_TRUE(look->fader.fadingOut == false);

  addPlayerAndSky();
  controller->playerLife = 12.0f;
  run("lc:restorePlayersLife()");
  EXPECT_FLOAT_EQ(controller->playerLife, 300.0f);
  // Other names than "player" are ignored; an unknown state of the player is the script's error.
  run("lc:playAnimation('hun', 'no_such_state', 0)");
  // Po in play, with a controller that knows "idle" only.
  Entity* po = new Entity;
  po->setTag("po");
  OneStateController* poController = new OneStateController;
  po->addComponent(poController);
  EntityManager::get().addEntity(po);
  po->setParent(player);
  poController->registerStates();
  AIManager::get().registerController(poController);
  controller->registerStates();
  controller->changeState("po");
  run("lc:playAnimation('player', 'idle', 0) lc:pushStateTo('player', 'idle')");
  EXPECT_TRUE(fails("lc:playAnimation('player', 'no_such_state', 0)"));
  EXPECT_TRUE(fails("lc:pushStateTo('player', 'no_such_state')"));
  EXPECT_NE(LogicManager::get().getLastError().find("no_such_state"), std::string::npos);

  // Recorded in the cascade with the texts the cascade replays.
  LogicController& lc = LogicController::get();
  lc.executeOnCascade = true;
  run("lc:wait(5) lc:playTheOther('hun') lc:activateWhiteFadein() lc:playFadeCinematic(2.5) "
      "lc:stopParticle('fire') lc:playParticle('fire') lc:playParticleOnPosition('fire', 'player') "
      "lc:activateDefaultLight() lc:playCredits() lc:playAnimation('player', 'idle', 1.5)");
  std::vector<std::string> texts;
  for (const auto& c : lc.getCascade()) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"wait(5)", "playTheOther(\"hun\")", "activateWhiteFadein()",
                                             "playFadeCinematic(2.5)", "stopParticle(\"fire\")",
                                             "playParticle(\"fire\")", "playParticleOnPosition(\"fire\", \"player\")",
                                             "activateDefaultLight()", "playCredits()",
                                             "playAnimation(\"player\",\"idle\",1.5)"}));
  EXPECT_FLOAT_EQ(lc.getCascade().back().wait, 1.5f);
}
