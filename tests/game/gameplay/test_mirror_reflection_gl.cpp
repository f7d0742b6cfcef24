// The mirror that shows the character not in play, on real Mesa: the
// reflection figures, their holder and a wall mirror read from a scene as the
// level reads them, the mirror's cube map (kind 3, asking the holder which
// figure to draw) beside it, and the player switching between po and hun. The
// render manager's frame shows the figure of the character not in play (po
// red, hun blue here) in the mirror only, never where the figures stand, and
// the two swap when the player switches.
#include <gtest/gtest.h>

#include <cal3d/loader.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/physics/CollisionMeshCache.h"
#include "game/render/CubeMapManager.h"
#include "game/render/Material.h"
#include "game/render/MeshManager.h"
#include "game/render/ReflectedEntityCubeMap.h"
#include "tests/game/render/AmbientSceneGL.h"

using namespace fixtures;

namespace {

// White for "white" (what the lighting needs); black for every other name: no glow, no
// specular, flat normals, and a black mirror that shows only what it reflects.
Texture* g_black = nullptr;
Texture* g_white = nullptr;
BaseTexture* blackLookup(const char* name) { return std::string(name) == "white" ? g_white : g_black; }

// Pixels of the frame clearly red or clearly blue, in the columns [x0, x1).
struct Colours {
  int red = 0, blue = 0;
};
Colours coloursIn(const AmbientSceneGL& scene, int x0, int x1) {
  Colours c;
  for (int y = 0; y < AmbientSceneGL::kSize; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = scene.argbAt(x, y);
      const int r = (p >> 16) & 0xFF, b = p & 0xFF;
      if (r > 40 && r > 3 * b) ++c.red;
      if (b > 40 && b > 3 * r) ++c.blue;
    }
  return c;
}

}  // namespace

TEST(MirrorReflectionGL, ShowsTheCharacterNotInPlayAndSwapsOnASwitch) {
  if (!std::ifstream("data/animation/po/po.csf").good() || !std::ifstream("data/animation/hun/hun.csf").good())
    GTEST_SKIP() << "data/animation not generated (build the chargen_data target)";
  CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  AmbientSceneGL scene;
  // The figures stand at the origin, in the left half of the frame; the mirror, in the right
  // half, faces -x at (3, 0, 3), so that the camera sees the figures' place reflected at its middle.
  ASSERT_TRUE(scene.open(Vector3(0, 1, 6)));
  scene.cam->lookAt(Vector3(0, 1, 6), Vector3(1.5f, 1, 1.5f), Vector3(0, 1, 0));
  g_black = solidTexture(scene.dev, 0xFF000000);
  g_white = solidTexture(scene.dev, 0xFFFFFFFF);
  Texture* red = solidTexture(scene.dev, 0xFFC00000);
  Texture* blue = solidTexture(scene.dev, 0xFF0000C0);
  EffectRenderBackend::setTextureLookup(&blackLookup);

  Entity* player = new Entity;
  player->setName("player");
  player->setTag("player");
  AIPlayer* playing = new AIPlayer;
  player->addComponent(playing);
  EntityManager::get().addEntity(player);
  registerSceneBuilders();
  // The sample level's meshes, as its load points the caches at them.
  MeshManager::get().setSceneName("scene0");
  CollisionMeshCache::get().setCurrentSceneName("scene0");
  {
    XMLSceneParser parser;
    std::istringstream in(
        "<scene><obj template=\"reflected_entity\" name=\"hun\"/><obj template=\"reflected_entity\" name=\"po\"/>"
        "<obj template=\"player_reflection\" name=\"player_reflection\"/>"
        "<obj template=\"mirror_player\" name=\"mirror_wall\"><mesh name=\"glass_pane\"/>"
        "<mat name=\"mirror\" diffuse=\"stone_d\"/><transform transform=\"0 0 1 0 1 0 -1 0 0 3 0 3\"/></obj>"
        "</scene>");
    ASSERT_TRUE(parser.xmlParseStream(in, "figures"));
  }
  // The mirror's cube map, just in front of it.
  Entity* capture = new Entity;
  capture->setName("cubemap_mirror");
  capture->setPosition(Vector3(2.8f, 1.2f, 3));
  ReflectedEntityCubeMap* reflection = new ReflectedEntityCubeMap;
  for (bool& on : reflection->facesAlwaysOn) on = true;
  capture->addComponent("CubeMap", reflection);
  EntityManager::get().addEntity(capture);
  EntityManager::get().findPlayer();  // initialises what the scene made, as a level load does
  playing->changeState("hun");

  Entity* po = EntityManager::get().getEntityByName("po_reflection");
  Entity* hun = EntityManager::get().getEntityByName("hun_reflection");
  ASSERT_TRUE(po != nullptr && hun != nullptr);
  MeshRenderComp* poMesh = po->getComponent<MeshRenderComp>();
  MeshRenderComp* hunMesh = hun->getComponent<MeshRenderComp>();
  ASSERT_TRUE(poMesh != nullptr && hunMesh != nullptr && poMesh->getMaterialCount() > 0 &&
              hunMesh->getMaterialCount() > 0);
  poMesh->getMaterial(0)->setDiffuseTexture(red, "mirror_test_po");
  hunMesh->getMaterial(0)->setDiffuseTexture(blue, "mirror_test_hun");
  for (Entity* figure : {po, hun}) figure->getComponent<AnimationComp>()->update();  // a pose to draw
  reflection->onSceneLoaded();
  scene.sceneLoaded();

  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      GameplayManager::get().update();
      GameTimer::get().frameCount = 100 + i;  // past the first frames, which reflect nothing
      scene.frame();
    }
  };
  const int kHalf = AmbientSceneGL::kSize / 2;

  struct Step {
    const char* playing;
    bool poShown;
  } steps[] = {{"hun", true}, {"po", false}, {"hun", true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.playing);
    playing->changeState(s.playing);
    frames(8);  // the capture after the load takes a face a frame
    ASSERT_EQ(playing->getState(), s.playing);
    EXPECT_EQ(po->getComponent<AnimationComp>()->isActive(), s.poShown);
    EXPECT_EQ(hun->getComponent<AnimationComp>()->isActive(), !s.poShown);
    const Colours mirrored = coloursIn(scene, kHalf, AmbientSceneGL::kSize);
    EXPECT_GT(s.poShown ? mirrored.red : mirrored.blue, 3);
    EXPECT_EQ(s.poShown ? mirrored.blue : mirrored.red, 0);
    // Neither figure is drawn where it stands.
    const Colours direct = coloursIn(scene, 0, kHalf);
    EXPECT_EQ(direct.red + direct.blue, 0);
    EXPECT_FALSE(poMesh->isActive());
    EXPECT_FALSE(hunMesh->isActive());
  }

  // Switched on, the figure the mirror shows would be seen where it stands.
  poMesh->activate();
  frames(1);
  EXPECT_GT(coloursIn(scene, 0, kHalf).red, 3);

  EffectRenderBackend::setTextureLookup(nullptr);
  MeshManager::get().setSceneName("");
  CollisionMeshCache::get().clearSceneOverride();
  GameplayManager::get().clear();
  AIManager::get().clear();
  EntityManager::get().clear();
  CubeMapManager::get().clear();
  EventDispatcher::get().clear();
  AnimationManager::get().clear();
  CalLoader::setLoadingMode(0);
  GameTimer::get().frameCount = 0;
  for (Texture* t : {g_black, g_white, red, blue}) t->Release();
}
