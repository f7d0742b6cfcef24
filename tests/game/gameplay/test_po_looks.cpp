// Po's looks driven as her controller drives them: the invisibility look (its
// fade times, the technique of each draw, the lights that follow her), the
// neck balls' countdown, and the hidden platforms shown by the reveal. Game
// time comes from a stepped clock; effect calls go to a recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/effects/DemoRenderManager.h"
#include "game/effects/InvisibilityController.h"
#include "game/effects/NeckBallComp.h"
#include "game/gameplay/PoLook.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/ColliderComp.h"
#include "game/render/LightComp.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "tests/game/gameplay/EffectLog.h"

namespace {

uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

// Game time in seconds as the components read it (the clock's origin is one second back).
void setGameTime(float seconds) { g_nowMs = static_cast<uint32_t>((seconds - 1.0f) * 1000.0f + 0.5f); }

class PoLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
    GameTimer::get().setClock(&steppedClock);
    GameTimer::get().timeScale = 1.0f;
    setGameTime(100.0f);
    RenderBackend::install(&effect);
  }
  void TearDown() override {
    RenderBackend::install(nullptr);
    GameplayManager::get().clear();
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    GameTimer::get().setClock(nullptr);
    GameTimer::get().timeScale = 1.0f;
  }
  // Frames of dt seconds of real time: game time moves by dt, updates see dt times the scale.
  // An eighth of a second keeps every sum exact, so the thresholds fall on known frames.
  void frames(int n, float dt = 0.125f) {
    for (int i = 0; i < n; ++i) {
      g_nowMs += static_cast<uint32_t>(dt * 1000.0f + 0.5f);
      GameTimer::get().delta = dt * GameTimer::get().timeScale;
      GameplayManager::get().update();
    }
  }
  Entity* add(Entity* e) {
    EntityManager::get().addEntity(e);
    return e;
  }
  Entity* light(const std::string& name) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag("inv_light");
    LightComp* l = new LightComp;
    l->setType(1);
    e->addComponent(l);
    return add(e);
  }
  // Po with a mesh and her looks (neck balls included when asked), at (3, 0, 4).
  Entity* po(bool withBalls) {
    Entity* e = new Entity;
    e->setTag("po");
    e->addComponent(new MeshRenderComp);
    e->setPosition(Vector3(3.0f, 0.0f, 4.0f));
    if (withBalls) {
      attachPoLook(e);
    } else {
      e->addComponent(new InvisibilityController);
      e->getComponent<MeshRenderComp>()->setPreRenderComponent(e->getComponent<InvisibilityController>());
    }
    return add(e);
  }
  static void initAll() {
    for (Entity* e : EntityManager::get().getEntities()) e->init();
    for (Entity* e : EntityManager::get().getEntities()) e->onSceneLoaded();
  }
  EffectLog effect{{"noise", "ice_normal", "ice_texture", "default"}};
};

TEST_F(PoLooks, InvisibilitySetsItsTimesTechniqueAndLights) {
  Entity* lamp = light("lamp");
  Entity* p = po(false);
  initAll();
  InvisibilityController* look = p->getComponent<InvisibilityController>();
  LightComp* lampLight = lamp->getComponent<LightComp>();
  EXPECT_EQ(p->getComponent<MeshRenderComp>()->getPreRenderComponent(), look);
  EXPECT_FALSE(lampLight->isActive());  // switched off at init

  DemoRenderManager::get().startPoInvisibility(0.1f);
  EXPECT_FLOAT_EQ(look->startTime, 100.0f);
  EXPECT_FLOAT_EQ(look->endTime, 120.0f);
  EXPECT_TRUE(lampLight->isActive());
  // Without neck balls the light goes to po's own position.
  EXPECT_EQ(lamp->getPosition(), Vector3(3.0f, 0.0f, 4.0f));

  look->preRender();
  const std::vector<std::string> invisibleDraw = {
      "bool entity_invisible_is_fade_in 1",  "tex texture_noise noise",
      "float entity_invisible_start_time 100.000", "float entity_invisible_end_time 120.000",
      "tex texture_diffuse_life default",    "tex texture_diffuse_self_illum default",
      "tex texture_specular_life default",        "tech tech_deferred_gbuffer_po_skin_nozwrite",
      "commit"};
  EXPECT_EQ(effect.calls, invisibleDraw);

  // Po moves: the light follows her every frame while she is invisible.
  p->setPosition(Vector3(5.0f, 1.0f, 4.0f));
  frames(1);
  EXPECT_EQ(lamp->getPosition(), Vector3(5.0f, 1.0f, 4.0f));

  // The fade length never left 0, so the way back is at once.
  setGameTime(105.0f);
  DemoRenderManager::get().endPoInvisibility(0.2f);
  EXPECT_FLOAT_EQ(look->startTime, 105.0f);
  EXPECT_FLOAT_EQ(look->endTime, 105.0f);
  EXPECT_FALSE(look->fadeIn);
  EXPECT_FALSE(lampLight->isActive());
  effect.calls.clear();
  look->preRender();
  EXPECT_EQ(effect.calls.at(0), "bool entity_invisible_is_fade_in 0");
  EXPECT_EQ(effect.calls.at(7), "tech tech_deferred_gbuffer_po_skin");
  frames(3);
  EXPECT_FALSE(lampLight->isActive());
}

TEST_F(PoLooks, LightsAndBallsMadeAfterPoAreNotReached) {
  Entity* p = po(false);
  initAll();
  Entity* late = light("late_lamp");
  late->init();
  late->getComponent<LightComp>()->activate();
  DemoRenderManager::get().startPoInvisibility(0.1f);
  frames(1);
  DemoRenderManager::get().endPoInvisibility(0.2f);
  frames(1);
  EXPECT_TRUE(late->getComponent<LightComp>()->isActive());  // never switched
  EXPECT_TRUE(p->getComponent<InvisibilityController>()->invLights.empty());

  // The facade does nothing, and does not fail, without po.
  EntityManager::get().clear();
  GameplayManager::get().clear();
  DemoRenderManager::get().startPoInvisibility(0.1f);
  DemoRenderManager::get().setPoNeckBallsActive(10.0f);
  DemoRenderManager::get().resetPoNeckBalls();
  DemoRenderManager::get().endPoInvisibility(0.0f);
}

TEST_F(PoLooks, PoHasSixNeckBallsAroundHerAndTheLightFollowsTheHead) {
  Entity* lamp = light("lamp");
  Entity* p = po(true);
  initAll();
  std::vector<Entity*> balls;
  EntityManager::get().getEntitiesByTag(balls, "po_ball");
  ASSERT_EQ(balls.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    Entity* b = balls[static_cast<size_t>(i)];
    EXPECT_EQ(b->getName(), "ball_" + std::to_string(i));
    EXPECT_EQ(b->getParentEntity(), p);
    EXPECT_FALSE(b->getTransform()->getInherit());
    NeckBallComp* neck = b->getComponent<NeckBallComp>();
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(neck->index, i);
    const float a = 1.0471976f * static_cast<float>(i);
    EXPECT_NEAR(neck->offset.x, 0.2f * std::cos(a), 1e-5f);
    EXPECT_NEAR(neck->offset.z, 0.2f * std::sin(a), 1e-5f);
    ASSERT_NE(b->getComponent<ParticleGroupComp>(), nullptr);
    EXPECT_EQ(b->getComponent<ParticleGroupComp>()->name, "bolacollar");
    ASSERT_NE(b->getComponent<LightComp>(), nullptr);
  }
  // Without a skeleton the balls circle po herself, 0.2 from her axis, just below her position.
  frames(1);
  for (Entity* b : balls) {
    const Vector3 d = b->getPosition() - p->getPosition();
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 0.2f, 0.025f);  // and 0.02 ahead
    EXPECT_NEAR(d.y, 0.0f, 0.01f);
  }
  DemoRenderManager::get().startPoInvisibility(0.1f);
  EXPECT_EQ(lamp->getPosition(), p->getPosition());
}

TEST_F(PoLooks, NeckBallsSitAtTheNeckAfterThePhysicsStepMovesThePlayer) {
  Entity* player = new Entity;
  player->setTag("player");
  player->setPosition(Vector3(3.0f, 0.0f, 4.0f));
  add(player);
  Entity* p = po(true);
  EntityManager::get().findPlayer();
  initAll();
  std::vector<Entity*> balls;
  EntityManager::get().getEntitiesByTag(balls, "po_ball");
  ASSERT_EQ(balls.size(), 6u);
  // A fall of 5 units in one (slow) frame's physics step, after the balls were placed.
  GameplayManager::get().update();
  const Vector3 fall(0.0f, -5.0f, 0.0f);
  player->setPosition(player->getPosition() + fall);
  p->setPosition(p->getPosition() + fall);
  GameplayManager::get().lateUpdate();
  // (the circle leans over her chest, a few hundredths up or down)
  for (Entity* b : balls) EXPECT_NEAR(b->getPosition().y - p->getPosition().y, 0.0f, 0.1f) << b->getName();
}

// The frame (1/8 s each) at which each ball is first lit after a reset and a countdown.
std::vector<int> lightingFrames(const std::vector<Entity*>& balls, int maxFrames,
                                const std::function<void(int)>& frame) {
  std::vector<int> litAt(balls.size(), -1);
  for (int f = 0; f <= maxFrames; ++f) {
    frame(f);
    for (size_t i = 0; i < balls.size(); ++i)
      if (litAt[i] < 0 && balls[i]->getComponent<LightComp>()->isActive()) litAt[i] = f;
  }
  return litAt;
}

TEST_F(PoLooks, NeckBallsLightTheHighestFirstOnePerSecondOfCountdown) {
  po(true);
  initAll();
  std::vector<Entity*> balls;
  EntityManager::get().getEntitiesByTag(balls, "po_ball");
  frames(1);
  for (Entity* b : balls) EXPECT_TRUE(b->getComponent<LightComp>()->isActive());  // lit from the first update

  DemoRenderManager::get().resetPoNeckBalls();
  for (Entity* b : balls) {
    EXPECT_FALSE(b->getComponent<LightComp>()->isActive());
    EXPECT_FALSE(b->getComponent<ParticleGroupComp>()->isPlaying());
    EXPECT_FALSE(b->getComponent<NeckBallComp>()->isActive());
  }
  frames(20);  // a reset ball stays dark
  for (Entity* b : balls) EXPECT_FALSE(b->getComponent<LightComp>()->isActive());

  DemoRenderManager::get().setPoNeckBallsActive(2.5f);
  // Frame 1 is the first update after the call: 5, 4, 3 light at once, 2 after 0.5 s, 1 after 1.5 s, 0 after 2.5 s.
  const std::vector<int> litAt = lightingFrames(balls, 25, [&](int f) {
    if (f > 0) frames(1);
  });
  EXPECT_EQ(litAt, (std::vector<int>{21, 13, 5, 1, 1, 1}));
  for (Entity* b : balls) EXPECT_TRUE(b->getComponent<ParticleGroupComp>()->isPlaying());

  // A second countdown before the first ends restarts it; the lit balls stay lit.
  DemoRenderManager::get().resetPoNeckBalls();
  DemoRenderManager::get().setPoNeckBallsActive(6.0f);
  frames(20);  // 2.5 s: 5 and 4 lit (at 1 and 2 s)
  DemoRenderManager::get().setPoNeckBallsActive(4.5f);
  std::vector<int> restarted = lightingFrames(balls, 50, [&](int f) {
    if (f > 0) frames(1);
  });
  EXPECT_EQ(restarted, (std::vector<int>{37, 29, 21, 13, 0, 0}));

  // Half the time scale: the countdown runs half as fast.
  DemoRenderManager::get().resetPoNeckBalls();
  GameTimer::get().timeScale = 0.5f;
  DemoRenderManager::get().setPoNeckBallsActive(6.0f);
  const std::vector<int> slow = lightingFrames(balls, 25, [&](int f) {
    if (f > 0) frames(1);
  });
  EXPECT_EQ(slow[5], 17);  // one second of countdown is two of real time
  EXPECT_EQ(slow[4], -1);
}

class HiddenPlatform : public PoLooks {
 protected:
  void SetUp() override {
    PoLooks::SetUp();
    platform = new Entity;
    platform->addComponent(new ColliderComp);
    platform->addComponent(hidden = new RevealTheHiddenComp);
    platform->addComponent(mesh = new MeshRenderComp);
    add(platform);
    initAll();
  }
  void reveal(const char* kind, float seconds) {
    Event e(EventNames::REVEAL_THE_HIDDEN);
    if (std::string(kind) == "float") e.params["time"] = seconds;
    if (std::string(kind) == "double") e.params["time"] = static_cast<double>(seconds);
    EventDispatcher::get().sendEvent(e);
  }
  // Frames of 1/8 s until the mesh is switched off (or limit frames); the count.
  int framesUntilHidden(int limit) {
    for (int f = 1; f <= limit; ++f) {
      frames(1);
      if (!mesh->isActive()) return f;
    }
    return -1;
  }
  Entity* platform = nullptr;
  RevealTheHiddenComp* hidden = nullptr;
  MeshRenderComp* mesh = nullptr;
};

TEST_F(HiddenPlatform, StartsOutOfSightAndTheRevealShowsItForItsTime) {
  EXPECT_EQ(mesh->getTechnique(), std::string("tech_deferred_gbuffer_invisibile"));
  EXPECT_EQ(mesh->getRenderStage(), 2);
  EXPECT_EQ(mesh->getPreRenderComponent(), hidden);
  EXPECT_FALSE(mesh->isActive());

  // Switched on again by the level (entities are enabled), it fades out and goes after 0.5 s.
  mesh->activate();
  frames(1);
  EXPECT_TRUE(hidden->hiding);
  EXPECT_TRUE(hidden->fadeIn);
  EXPECT_FLOAT_EQ(hidden->endTime - hidden->startTime, 20.0f);
  EXPECT_EQ(framesUntilHidden(10), 5);  // 0.625 s after the fade began; 0.5 is not yet more than 0.5

  struct Case {
    const char* kind;
    float seconds;
    int shownFrames;  // frames of 1/8 s the platform stays drawn before it starts to hide
  } cases[] = {{"float", 10.0f, 80}, {"double", 2.0f, 16}, {"none", 0.0f, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    reveal(c.kind, c.seconds);
    EXPECT_TRUE(DemoRenderManager::get().isRenderListSortRequested());
    DemoRenderManager::get().update();
    EXPECT_FALSE(DemoRenderManager::get().isRenderListSortRequested());
    const float revealedAt = GameTimer::get().getTime();
    frames(1);
    EXPECT_TRUE(mesh->isActive());
    EXPECT_FALSE(hidden->hiding);
    EXPECT_FALSE(hidden->fadeIn);  // back at once: the fade length is still 0
    EXPECT_FLOAT_EQ(hidden->startTime, revealedAt + 0.125f);
    EXPECT_FLOAT_EQ(hidden->endTime, hidden->startTime);
    frames(c.shownFrames - 2);
    EXPECT_TRUE(mesh->isActive());
    EXPECT_FALSE(hidden->hiding);
    frames(2);
    EXPECT_TRUE(hidden->hiding);
    EXPECT_EQ(framesUntilHidden(10), 5);
  }
}

TEST_F(HiddenPlatform, ASecondRevealRestartsTheCountAndAnInactiveColliderKeepsItShown) {
  reveal("float", 1.0f);
  frames(6);
  reveal("float", 1.0f);  // 0.75 s into the first: starts again at 1.0
  frames(7);
  EXPECT_FALSE(hidden->hiding);
  frames(2);
  EXPECT_TRUE(hidden->hiding);
  EXPECT_EQ(framesUntilHidden(10), 5);

  // With its collider switched off, a platform that is not hiding does not start to.
  reveal("float", 0.5f);
  frames(1);
  platform->getComponent<ColliderComp>()->deactivate();
  frames(20);
  EXPECT_FALSE(hidden->hiding);
  EXPECT_TRUE(mesh->isActive());
}

TEST_F(HiddenPlatform, PreRenderHandsTheFadeAndTheIceToTheEffect) {
  mesh->activate();
  frames(1);
  effect.calls.clear();
  hidden->preRender();
  const std::vector<std::string> expected = {
      "bool entity_invisible_is_fade_in 1", "float entity_invisible_start_time 100.125",
      "float entity_invisible_end_time 120.125", "tex texture_normalmap_2 ice_normal",
      "tex texture_diffuse_2 ice_texture", "commit"};
  EXPECT_EQ(effect.calls, expected);

  // Once its entity leaves, reveals no longer reach it.
  platform->markForRemoval();
  reveal("float", 5.0f);
  EXPECT_FLOAT_EQ(hidden->revealTime, 0.0f);
}

}  // namespace
