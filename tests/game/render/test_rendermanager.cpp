// The render manager's bookkeeping: shadow split columns, ping-pong targets,
// entity filters, registration through the mesh component, and scene resets.
#include <gtest/gtest.h>

#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/IShadowSplitSource.h"
#include "game/render/LightShadowSource.h"
#include "game/render/RenderManager.h"
#include "tests/game/render/RenderFixtures.h"

using namespace fixtures;

namespace {

// Split source whose count is the size of `cameras`; the tests put the same camera in every slot,
// since only the viewports and clears the manager issues are checked.
class Splits : public IShadowSplitSource {
 public:
  int getShadowSplitCount() const override { return static_cast<int>(cameras.size()); }
  CameraComp* getShadowSplitCamera(int s) const override { return cameras[static_cast<size_t>(s)]; }
  std::vector<CameraComp*> cameras;
};

// Each test starts with no entities and a freshly reset manager; TearDown uninstalls the backend
// before resetting, so no backend installed by one test is still in place for the next.
class RenderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    // resetRenderManager hands back the new manager, so `rm` must be taken again after every
    // reset, as the tests below do.
    rm = &RenderManager::resetRenderManager();
  }
  void TearDown() override {
    RenderBackend::install(nullptr);
    RenderManager::resetRenderManager();
    EntityManager::get().clear();
  }
  RenderManager* rm = nullptr;
};

}  // namespace

// Pairs are (x offset, width) in a 4096-wide atlas: each split gets 4096 / n by integer division,
// and split 0 takes the rightmost column. With 3 splits the width is 1365, so the offsets run
// 2730, 1365, 0. Six splits are cut to four columns of 1024, and each column drawn gets one depth
// clear.
TEST_F(RenderManagerTest, ShadowSplitsFillTheAtlasLastSplitFirst) {
  Entity* holder = nullptr;
  CameraComp* cam = makeCamera(holder, Vector3(0, 10, 0), Vector3(0, 0, 0));
  struct Case { int splits; std::vector<std::pair<int, int>> columns; } cases[] = {
      {4, {{3072, 1024}, {2048, 1024}, {1024, 1024}, {0, 1024}}},
      {3, {{2730, 1365}, {1365, 1365}, {0, 1365}}},
      {1, {{0, 4096}}},
      {0, {}},  // a light without splits skips the pass instead of dividing by zero
      {6, {{3072, 1024}, {2048, 1024}, {1024, 1024}, {0, 1024}}},  // more than the atlas holds: four
  };
  for (const Case& c : cases) {
    Splits splits;
    splits.cameras.assign(static_cast<size_t>(c.splits), cam);
    rm->setShadowSource(&splits);
    // A new recording backend for each case keeps the viewports and clears of earlier cases out of
    // the comparison.
    RecordingBackend fx;
    RenderBackend::install(&fx);
    rm->renderShadows();
    EXPECT_EQ(fx.viewports, c.columns) << c.splits << " splits";
    EXPECT_EQ(fx.depthClears, static_cast<int>(c.columns.size())) << c.splits << " splits";
  }
  // The last `splits` ended with its loop pass, so the manager's pointer to it is cleared here.
  rm->setShadowSource(nullptr);
  delete holder;
}

TEST_F(RenderManagerTest, FiltersTargetsAndScenes) {
  // With no only-entity set, every id passes.
  EXPECT_TRUE(rm->passesOnlyEntity(3) && rm->passesOnlyEntity(7));
  rm->setOnlyEntity(7);
  EXPECT_FALSE(rm->passesOnlyEntity(3));
  EXPECT_TRUE(rm->passesOnlyEntity(7));
  rm->clearOnlyEntity();
  EXPECT_TRUE(rm->passesOnlyEntity(3));

  // includeEntity reports whether the id had been excluded: false for 5 at first, true once it was
  // excluded.
  EXPECT_FALSE(rm->includeEntity(5));
  rm->excludeEntity(5);
  EXPECT_TRUE(rm->isExcluded(5));
  EXPECT_TRUE(rm->includeEntity(5));
  EXPECT_FALSE(rm->isExcluded(5));

  // init makes the auxiliary camera, owned by the entity "camera_aux", the active camera.
  rm->init();
  ASSERT_NE(rm->getCamera(), nullptr);
  EXPECT_EQ(rm->getCamera(), rm->getAuxCamera());
  EXPECT_EQ(rm->getCamera()->getOwner()->getName(), "camera_aux");
  // render swaps the two targets: if `first` is 0, the frame target becomes 1 and the finished
  // target is 0.
  const int first = rm->getFrameTarget();
  rm->render();
  EXPECT_EQ(rm->getFrameTarget(), 1 - first);
  EXPECT_EQ(rm->getFinishedTarget(), first);

  // Unload then boot: one render scene again, defaults back.
  rm->setFarProxyEnabled(false);
  rm = &RenderManager::resetRenderManager();
  EXPECT_TRUE(rm->getScenes().empty());
  EXPECT_TRUE(rm->getFarProxyEnabled());
  rm->init();
  // A second init must not add a second scene.
  rm->init();
  EXPECT_EQ(rm->getScenes().size(), 1u);
}

TEST_F(RenderManagerTest, MeshComponentsEnterOnInitAndLeaveWhenMarked) {
  rm->init();
  auto mesh = makeMesh();
  Entity* e = makeEntity(mesh.get(), 0, 0, -5, 2);
  EntityManager::get().addEntity(e);
  e->init();
  // Taken after init; e->init alone registered the mesh component in layer 0 and in the per-entity
  // map.
  RenderScene& scene = *rm->getScenes()[0];
  EXPECT_EQ(rm->countStageLayer(0), 1);
  EXPECT_EQ(scene.getComponentsByEntity().size(), 1u);

  Event loaded(EventNames::SCENE_LOADED);
  // Layer 0's static items are filled only when the scene-loaded event arrives.
  rm->onSceneLoaded(loaded);
  EXPECT_EQ(scene.getLayer(0).getStaticItems().size(), 1u);

  // One removal mark clears the layer count, the entity map and the static items together.
  e->getComponent<MeshRenderComp>()->markForRemoval();
  EXPECT_EQ(rm->countStageLayer(0), 0);
  EXPECT_TRUE(scene.getComponentsByEntity().empty());
  EXPECT_EQ(scene.getLayer(0).getStaticItems().size(), 0u);
  // Removing again (or an owner never added) changes nothing.
  e->getComponent<MeshRenderComp>()->markForRemoval();
  EXPECT_EQ(rm->countStageLayer(0), 0);

  // An entity deleted without the removal mark takes its items along.
  Entity* gone = makeEntity(mesh.get(), 0, 0, -5, 1);
  gone->init();
  EXPECT_EQ(scene.getStage1().countComponents(), 1);
  delete gone;
  EXPECT_EQ(scene.getStage1().countComponents(), 0);
  EXPECT_TRUE(scene.getComponentsByEntity().empty());
}

TEST_F(RenderManagerTest, InitRegistersTheScriptSwitches) {
  // Static, so the captureless lambda below can reach it.
  static std::vector<std::pair<std::string, bool*>> registered;
  registered.clear();
  RenderManager::setParamRegistrar([](const std::string& name, bool* value) { registered.emplace_back(name, value); });
  rm->init();
  // Cleared at once so a later init does not push into this vector.
  RenderManager::setParamRegistrar(nullptr);
  // The registered pointers are the manager's own fields, so a script switch changes them
  // directly.
  ASSERT_EQ(registered.size(), 4u);
  EXPECT_EQ(registered[0], std::make_pair(std::string("renderAABB"), &rm->renderAABB));
  EXPECT_EQ(registered[3], std::make_pair(std::string("enablePostProcess"), &rm->enablePostProcess));
}

TEST_F(RenderManagerTest, IsTheFrameHostOnceBootedAndKeepsTheGraphicsAcrossScenes) {
  Device* device = reinterpret_cast<Device*>(0x10);
  Effect* effect = reinterpret_cast<Effect*>(0x20);
  rm->setGraphics(device, effect);
  // The manager becomes the current frame host only at init.
  EXPECT_EQ(IRenderFrameHost::current(), nullptr);
  rm->init();
  IRenderFrameHost* host = IRenderFrameHost::current();
  ASSERT_EQ(host, rm);
  EXPECT_EQ(host->device(), device);
  host->excludeEntity(9u);
  EXPECT_TRUE(rm->isExcluded(9));
  host->setRenderSkybox(false);
  EXPECT_FALSE(host->isRenderSkybox());

  // A reset drops the frame host, the exclusions and the skybox setting, but keeps the device and
  // effect.
  rm = &RenderManager::resetRenderManager();
  EXPECT_EQ(IRenderFrameHost::current(), nullptr);  // the unloaded scene's manager is gone
  EXPECT_EQ(rm->device(), device);
  EXPECT_EQ(rm->effect(), effect);
  EXPECT_FALSE(rm->isExcluded(9));
  EXPECT_TRUE(rm->isRenderSkybox());
  // Because a reset keeps them, the placeholder graphics are cleared here before later tests.
  rm->setGraphics(nullptr, nullptr);

  // Without a shadow-casting light the light manager's source offers no splits.
  LightShadowSource lights;
  EXPECT_EQ(lights.getShadowSplitCount(), 0);
  EXPECT_EQ(lights.getShadowSplitCamera(0), nullptr);
}
