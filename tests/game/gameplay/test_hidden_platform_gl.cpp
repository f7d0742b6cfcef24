// A hidden platform drawn by the render manager on real Mesa, with its own
// technique and fade parameters: fully seen while revealed, half seen a
// quarter second into its fade out of sight, almost gone just before the half
// second, and not drawn at all after it.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/physics/ColliderComp.h"
#include "tests/game/render/AmbientSceneGL.h"

using namespace fixtures;

namespace {

uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

}  // namespace

TEST(HiddenPlatformGL, FadesOutOfSightOverHalfASecond) {
  GameTimer::get().setClock(&steppedClock);
  g_nowMs = 50000;
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  auto mesh = cube();  // outlives the scene, as the entities that draw it do
  AmbientSceneGL scene;
  ASSERT_TRUE(scene.open(Vector3(0, 0, 10)));
  Device* dev = scene.dev;

  Texture* red = solidTexture(dev, 0xFFFF0000);

  // Built as the "p invisible" builder builds it: collider, the hidden-platform component, then the mesh.
  Entity* platform = new Entity;
  platform->addComponent(new ColliderComp);
  platform->addComponent(new RevealTheHiddenComp);
  platform->addComponent(new MeshRenderComp);
  MeshRenderComp* render = platform->getComponent<MeshRenderComp>();
  render->setMesh(mesh.get());
  Material* material = new Material;
  material->setDiffuseTexture(red, "gl_red");
  render->addMaterial(material);
  EntityManager::get().addEntity(platform);
  platform->init();
  scene.sceneLoaded();

  // The red channel at the middle of the frame, where the cube is.
  auto redAt = [&](uint32_t ms) {
    g_nowMs = ms;
    scene.frame();
    return static_cast<int>((scene.argbAt(32, 32) >> 16) & 0xFF);
  };
  auto step = [&](uint32_t ms) {
    g_nowMs = ms;
    GameTimer::get().delta = 0.125f;
    GameplayManager::get().update();
  };

  Event reveal(EventNames::REVEAL_THE_HIDDEN);
  reveal.params["time"] = 0.25f;
  EventDispatcher::get().sendEvent(reveal);
  step(51000);
  step(51125);
  ASSERT_TRUE(render->isActive());
  const int seen = redAt(51125);
  EXPECT_GT(seen, 60);  // the platform's own colour, iced over

  step(51250);  // the reveal has run out: the fade out of sight starts now
  ASSERT_TRUE(render->isActive());
  const int half = redAt(51375);   // 0.125 s in
  const int later = redAt(51500);  // 0.25 s in
  const int almost = redAt(51700); // 0.45 s in
  EXPECT_NEAR(half, seen * 0.75, seen * 0.1);
  EXPECT_NEAR(later, seen * 0.5, seen * 0.1);
  EXPECT_LT(almost, seen * 0.2);

  step(51751);  // more than half a second: no longer drawn
  EXPECT_FALSE(render->isActive());
  EXPECT_EQ(redAt(51751), 0);

  // A new reveal brings it back at once.
  EventDispatcher::get().sendEvent(reveal);
  step(52000);
  EXPECT_NEAR(redAt(52000), seen, 2);

  GameplayManager::get().clear();
  EventDispatcher::get().clear();
  GameTimer::get().setClock(nullptr);
  red->Release();
}
