// The level's wall mirror that shows the character not in play, on real Mesa:
// the reflection figures and their holder (logicEntities.xml), the wall mirror
// (scene0_looks.xml) and its cube map (cubemaps.xml: kind 3, captured behind the
// glass, asking the holder which figure to draw) read from the level's own files
// in the order a level load reads them, the player standing in front of the
// mirror seen by the third-person camera, and switching between po and hun. The
// render manager's frame shows the figure of the character not in play (po red,
// hun blue here) in the mirror only, never where the figures stand, and the two
// swap when the player switches; the mirror also shows a block (green) that
// stands behind the camera, so its own pane does not hide the scene; at the
// level's dim ambient the figure is still lit, not a near-black silhouette; seen from the
// side, the figure stands where the player's mirror image would.
#include <gtest/gtest.h>

#include <cal3d/loader.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
#include "game/render/DeferredRenderer.h"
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

// Pixels of the frame clearly red, green or blue, in the columns [x0, x1).
struct Colours {
  int red = 0, green = 0, blue = 0;
};
Colours coloursIn(const AmbientSceneGL& scene, int x0, int x1) {
  Colours c;
  for (int y = 0; y < AmbientSceneGL::kSize; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = scene.argbAt(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 40 && r > 3 * b && r > 3 * g) ++c.red;
      if (g > 40 && g > 3 * r && g > 3 * b) ++c.green;
      if (b > 40 && b > 3 * r && b > 3 * g) ++c.blue;
    }
  return c;
}

// The <obj> elements of a level file whose template is one of those given, as written there.
std::string levelObjects(const char* path, std::initializer_list<const char*> templates) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  std::string out;
  for (size_t at = all.find("<obj "); at != std::string::npos; at = all.find("<obj ", at + 1)) {
    const size_t open = all.find('>', at);
    if (open == std::string::npos) break;
    const bool single = all[open - 1] == '/';
    const size_t end = single ? open + 1 : all.find("</obj>", open) + 6;
    const std::string element = all.substr(at, end - at);
    for (const char* t : templates)
      if (element.find(std::string("template=\"") + t + "\"") != std::string::npos) out += element;
  }
  return out;
}

}  // namespace

TEST(MirrorReflectionGL, ShowsTheCharacterNotInPlayAndSwapsOnASwitch) {
  if (!std::ifstream("data/animation/po/po.csf").good() || !std::ifstream("data/animation/hun/hun.csf").good())
    GTEST_SKIP() << "data/animation not generated (build the chargen_data target)";
  CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  auto box = cube();  // outlives the scene, as the entity that draws it does
  AmbientSceneGL scene;
  // The level's wall mirror (glass at z 9, facing -z), its cube map and the reflection figures
  // as the level reads them; the player stands before the glass and the camera is where the
  // third-person camera follows it: 5.6 behind, 2 up, looking a little down, 60 degrees.
  const Vector3 eye(-2.5f, 2.05f, -0.1f);
  ASSERT_TRUE(scene.open(eye));
  scene.cam->setPerspective(D3DX_PI / 3, 1.0f, 0.1f, 1000.0f);
  scene.cam->lookAt(eye, eye + Vector3(0, -0.13f, 0.99f), Vector3(0, 1, 0));
  g_black = solidTexture(scene.dev, 0xFF000000);
  g_white = solidTexture(scene.dev, 0xFFFFFFFF);
  Texture* red = solidTexture(scene.dev, 0xFFC00000);
  Texture* blue = solidTexture(scene.dev, 0xFF0000C0);
  Texture* green = solidTexture(scene.dev, 0xFF00C000);
  EffectRenderBackend::setTextureLookup(&blackLookup);

  Entity* player = new Entity;
  player->setName("player");
  player->setTag("player");
  player->setPosition(Vector3(-2.5f, 0, 5.5f));
  AIPlayer* playing = new AIPlayer;
  player->addComponent(playing);
  EntityManager::get().addEntity(player);
  // Behind the camera, above the player's head in the mirror: only the mirror shows it.
  Entity* behind = makeEntity(box.get(), -2.5f, 2.6f, -2.0f);
  behind->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(green, "mirror_test_behind");
  EntityManager::get().addEntity(behind);
  registerSceneBuilders();
  // The sample level's meshes, as its load points the caches at them.
  MeshManager::get().setSceneName("scene0");
  CollisionMeshCache::get().setCurrentSceneName("scene0");
  {
    XMLSceneParser parser;
    std::istringstream in("<scene>" + levelObjects("data/scenes/logicEntities.xml", {"reflected_entity", "player_reflection"}) +
                          levelObjects("data/scenes/scene0/scene0_looks.xml", {"mirror_player"}) + "</scene>");
    ASSERT_TRUE(parser.xmlParseStream(in, "figures"));
  }
  // A level load makes the player and initialises what the scene made, then says the scene is
  // loaded: the cube maps are read then, by the cube map manager's handler of that event.
  EntityManager::get().findPlayer();
  ASSERT_TRUE(CubeMapManager::get().loadScene("scene0"));
  scene.sceneLoaded();
  CubeMap* mirrorMap = nullptr;
  std::vector<CubeMap*> maps;
  CubeMapManager::get().getCubeMaps(maps);
  for (CubeMap* m : maps)
    if (m->getOwnerName() == "cubemap_mirror") mirrorMap = m;
  ASSERT_NE(mirrorMap, nullptr);
  ReflectedEntityCubeMap* reflection = dynamic_cast<ReflectedEntityCubeMap*>(mirrorMap);
  ASSERT_NE(reflection, nullptr);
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

  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      GameplayManager::get().update();
      GameTimer::get().frameCount = 100 + i;  // past the first frames, which reflect nothing
      scene.frame();
    }
  };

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
    // Neither figure is drawn where it stands, so what the frame shows of them is the mirror's.
    const Colours mirrored = coloursIn(scene, 0, AmbientSceneGL::kSize);
    EXPECT_GT(s.poShown ? mirrored.red : mirrored.blue, 3);
    EXPECT_EQ(s.poShown ? mirrored.blue : mirrored.red, 0);
    EXPECT_GT(mirrored.green, 3);
    EXPECT_FALSE(poMesh->isActive());
    EXPECT_FALSE(hunMesh->isActive());
  }

  // At the level's dusk, with an ambient of a quarter and no light reaching the side of the figure
  // that faces the glass, the mirror still shows it lit. Lit by the ambient alone, its red falls to
  // about a seventh of what a full ambient gives (a quarter in the capture, and the mirror's own
  // pixel takes less light too): a dark silhouette.
  auto brightestRed = [&] {
    int brightest = 0;
    for (int y = 0; y < AmbientSceneGL::kSize; ++y)
      for (int x = 0; x < AmbientSceneGL::kSize; ++x) {
        const uint32_t p = scene.argbAt(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 3 * g && r > 3 * b) brightest = std::max(brightest, r);
      }
    return brightest;
  };
  const int fullAmbient = brightestRed();
  DefferedRenderProperties& lighting = DeferredRenderer::get().getProperties();
  lighting.ambient_intensity = 0.25f;
  frames(2);  // the figure's faces are drawn again at each capture
  const int dusk = brightestRed();
  EXPECT_GT(dusk * 5, fullAmbient) << "full ambient " << fullAmbient << ", a quarter " << dusk;
  lighting.ambient_intensity = 1.0f;

  // Seen from the side (30 degrees off the glass's normal) with the player a step before the
  // glass, the figure shows where the player's mirror image stands, 1.5 behind the glass. The
  // plain reflected direction, looked up from the capture point 5 behind the glass, would point
  // past the figure into the level. The green block, straight behind the figure from the capture
  // point, leaves the capture: the blurred mirror would mix its green into the figure's red.
  reflection->hideInCapture(behind->getId());
  player->setPosition(Vector3(-2.5f, 0, 7.5f));
  scene.cam->lookAt(Vector3(1.0f, 1.8f, 4.5f), Vector3(-2.5f, 1.2f, 9.0f), Vector3(0, 1, 0));
  frames(1);  // the figure follows the player at the next update
  po->getComponent<AnimationComp>()->update();  // its pose is drawn where it stands now
  frames(8);  // the faces are captured again
  D3DXVECTOR3 image(-2.5f, 1.0f, 10.5f), ndc;
  D3DXVec3TransformCoord(&ndc, &image, &scene.cam->viewProjection);
  const int column = static_cast<int>((ndc.x + 1.0f) * 0.5f * AmbientSceneGL::kSize);
  EXPECT_GT(coloursIn(scene, std::max(column - 4, 0), std::min(column + 4, AmbientSceneGL::kSize)).red, 3)
      << "mirror image at column " << column << "; red in the whole frame: "
      << coloursIn(scene, 0, AmbientSceneGL::kSize).red;
  player->setPosition(Vector3(-2.5f, 0, 5.5f));
  frames(1);
  po->getComponent<AnimationComp>()->update();

  // Switched on, the figure the mirror shows would be seen where it stands, looked at from the
  // glass (the mirror is then behind the camera).
  poMesh->activate();
  scene.cam->lookAt(Vector3(-2.5f, 1.4f, 8.8f), Vector3(-2.5f, 0.9f, 5.5f), Vector3(0, 1, 0));
  frames(1);
  EXPECT_GT(coloursIn(scene, 0, AmbientSceneGL::kSize).red, 3);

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
  for (Texture* t : {g_black, g_white, red, blue, green}) t->Release();
}
