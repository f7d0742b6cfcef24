// Render scenes and lists: where components go, what a frame culls, marks,
// sorts and draws, and how far one list draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderScene.h"
#include "tests/game/render/RenderFixtures.h"

using namespace fixtures;

namespace {

// Camera at the origin looking down -z, so items at z = -5 or -10 are in view and one at z = +50
// is behind; the fixture deletes its entities only after the render manager has been reset.
class RenderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderManager::resetRenderManager();
    cam = makeCamera(camHolder, Vector3(0, 0, 0), Vector3(0, 0, -1));
  }
  void TearDown() override {
    RenderManager::resetRenderManager();
    for (Entity* e : entities) delete e;
    delete camHolder;
  }
  Entity* add(Mesh* mesh, float x, float y, float z, int stage = 1, const std::string& tag = "",
              const char* anim = nullptr) {
    Entity* e = makeEntity(mesh, x, y, z, stage, tag);
    // The component is added under the given name only; the scene sorts components into lists by
    // that name.
    if (anim != nullptr) e->addComponent(anim, new Component);
    entities.push_back(e);
    return e;
  }
  static MeshRenderComp* comp(Entity* e) { return e->getComponent<MeshRenderComp>(); }

  Entity* camHolder = nullptr;
  CameraComp* cam = nullptr;
  std::vector<Entity*> entities;
  std::unique_ptr<Mesh> mesh = makeMesh();
};

bool holds(const MeshCompPool& pool, const MeshRenderComp* c) {
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i] == c) return true;
  return false;
}

}  // namespace

// Traced from the cases: BonesAnimationComp goes to the skinned pool and casts no shadow,
// AnimationComp goes skinned and casts a skinned shadow, RigidAnimationComp at stage 2 stays
// static with a rigid shadow, stages 0 and 6 keep static items, the skybox tag fills the list's
// skybox slot, and stage 9 has no list.
TEST_F(RenderListTest, ComponentsGoToTheListOfTheirStageAndKind) {
  enum Where { STATIC, SKINNED, SKYBOX, NOWHERE };
  enum Shadow { NONE, RIGID, SKIN };
  struct Case { int stage; const char* tag; const char* anim; Where where; Shadow shadow; } cases[] = {
      {1, "", nullptr, STATIC, NONE},
      {1, "", "BonesAnimationComp", SKINNED, NONE},
      {1, "", "AnimationComp", SKINNED, SKIN},
      {2, "", "RigidAnimationComp", STATIC, RIGID},
      {4, "", "RigidAnimationComp", STATIC, NONE},  // layers above stage 3 cast no dynamic shadow
      {3, "", "AnimationComp", SKINNED, SKIN},
      {0, "", nullptr, STATIC, NONE},
      {6, "", nullptr, STATIC, NONE},
      {1, "skybox", nullptr, SKYBOX, NONE},
      {9, "", nullptr, NOWHERE, NONE},
  };
  RenderScene scene;
  for (const Case& c : cases) {
    Entity* e = add(mesh.get(), 0, 0, -5, c.stage, c.tag, c.anim);
    scene.addComponent(comp(e));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    MeshRenderComp* mc = comp(entities[i]);
    SCOPED_TRACE("case " + std::to_string(i));
    // Every component is indexed by its entity id, even the one with no list.
    EXPECT_EQ(scene.getComponentsByEntity().count(static_cast<int>(entities[i]->getId())), 1u);
    RenderList* list = scene.listForStage(c.stage);
    if (c.where == NOWHERE) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(holds(list->getStaticComponents(), mc), c.where == STATIC);
    EXPECT_EQ(holds(list->getSkinnedComponents(), mc), c.where == SKINNED);
    EXPECT_EQ(list->getSkybox() == mc, c.where == SKYBOX);
    EXPECT_EQ(mc->getCastsShadow(), c.shadow != NONE);
    bool rigid = false, skin = false;
    for (const ShadowCaster& s : scene.getCasters().getRigidCasters()) rigid |= s.component == mc;
    for (const ShadowCaster& s : scene.getCasters().getSkinnedCasters()) skin |= s.component == mc;
    EXPECT_EQ(rigid, c.shadow == RIGID);
    EXPECT_EQ(skin, c.shadow == SKIN);
  }

  // The bones-only component leaves the skinned pool it went into.
  scene.removeComponent(comp(entities[1]));
  EXPECT_FALSE(holds(scene.getStage1().getSkinnedComponents(), comp(entities[1])));
  EXPECT_EQ(scene.getComponentsByEntity().count(static_cast<int>(entities[1]->getId())), 0u);
}

TEST_F(RenderListTest, FarStaticItemsBeyond120InXZManhattanDistance) {
  RenderScene scene;
  // Distance is |x| + |z| from the camera: z = -120 is near and -120.01 far, 60 + 60 is near and
  // 60 + 60.5 far; the animated item at 300 is never marked far.
  struct Case { float x, z; const char* anim; bool far; } cases[] = {
      {0, -120.0f, nullptr, false}, {0, -120.01f, nullptr, true}, {-60.0f, -60.0f, nullptr, false},
      {-60.0f, -60.5f, nullptr, true}, {0, -300.0f, "AnimationComp", false}};
  for (const Case& c : cases) scene.addComponent(comp(add(mesh.get(), c.x, 0, c.z, 1, "", c.anim)));
  scene.finalise();
  RenderList& list = scene.getStage1();
  list.prepare(cam);
  ASSERT_EQ(list.getVisibleStatic().size() + list.getVisibleSkinned().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RenderItemPool& pool = cases[i].anim ? list.getVisibleSkinned() : list.getVisibleStatic();
    for (size_t k = 0; k < pool.size(); ++k) {
      if (pool[k].component == comp(entities[i])) {
        EXPECT_EQ(pool[k].far, cases[i].far) << "case " << i;
      }
    }
  }

  // Far items draw with the proxy technique; with the proxy off they keep their own.
  RecordingBackend fx;
  list.drawStatic(fx);
  EXPECT_NE(std::find(fx.techniques.begin(), fx.techniques.end(), std::string("tech_deferred_gbuffer_dummy")),
            fx.techniques.end());
  scene.setFarProxyEnabled(false);
  RecordingBackend plain;
  // The list is prepared again so the change takes effect.
  list.prepare(cam);
  list.drawStatic(plain);
  for (const std::string& t : plain.techniques) EXPECT_EQ(t, "tech_deferred_gbuffer");
}

TEST_F(RenderListTest, CullsSortsAndChangesOnlyWhatDiffers) {
  // Two techniques, two meshes, materials shared by name; items in view and one behind the camera.
  auto meshB = makeMesh();
  RenderScene scene;
  const char* techs[] = {MeshRenderComp::kTechGBuffer, MeshRenderComp::kTechCloth};
  for (int i = 0; i < 8; ++i) {
    Entity* e = add(i % 2 ? meshB.get() : mesh.get(), float(i), 0, -10);
    // i % 3 == 0 (items 0, 3, 6) picks cloth and the rest the G-buffer technique; odd items use
    // meshB.
    comp(e)->setTechnique(techs[i % 3 == 0]);
    scene.addComponent(comp(e));
  }
  Entity* behind = add(mesh.get(), 0, 0, 50);
  scene.addComponent(comp(behind));
  scene.finalise();

  RenderList& list = scene.getStage1();
  list.prepare(cam);
  const RenderItemPool& vis = list.getVisibleStatic();
  ASSERT_EQ(vis.size(), 8u);
  for (size_t i = 1; i < vis.size(); ++i) {
    const RenderItem &a = vis[i - 1], &b = vis[i];
    // Visible items are sorted by technique, then material, then mesh pointer, ascending.
    const auto key = [](const RenderItem& r) {
      return std::make_tuple(reinterpret_cast<uintptr_t>(r.technique), reinterpret_cast<uintptr_t>(r.material),
                             reinterpret_cast<uintptr_t>(r.mesh));
    };
    EXPECT_LE(key(a), key(b)) << "item " << i;
    EXPECT_NE(b.component, comp(behind));
  }

  RecordingBackend fx;
  list.drawStatic(fx);
  EXPECT_EQ(fx.draws.size(), 8u);
  EXPECT_EQ(fx.worlds.size(), 8u);
  // Both techniques are used, each selected once (initial selection plus one change).
  EXPECT_EQ(fx.techniques.size(), 2u);
  // Every material here is named "mat_0", so the id never changes and the textures go out once.
  EXPECT_EQ(std::count(fx.log.begin(), fx.log.end(), "tex texture_diffuse none"), 1);
  // A mesh is bound again only where it changes in the sorted order.
  size_t changes = 1;
  // The first item always binds its mesh, then one bind per change between neighbours.
  for (size_t i = 1; i < vis.size(); ++i) changes += vis[i].mesh != vis[i - 1].mesh;
  EXPECT_EQ(fx.binds.size(), changes);
}

// Traced from the cases: filter 2 and 0 draw both the box and the skybox, filter 1 skips the
// static box but still draws the skybox, and turning the skybox off removes only its draw.
TEST_F(RenderListTest, StaticFilterSkipsStaticItemsButDrawsTheSkybox) {
  RenderManager::get().init();
  auto sky = makeMesh();
  RenderManager::get().setCamera(cam);
  Entity* box = add(mesh.get(), 0, 0, -5);
  Entity* skybox = add(sky.get(), 0, 0, 0, 1, "skybox");
  RenderManager::get().addComponent(comp(box), 0);
  RenderManager::get().addComponent(comp(skybox), 0);
  Event loaded(EventNames::SCENE_LOADED);
  // The scene-loaded event is sent after both components are added and before any stage is drawn.
  RenderManager::get().onSceneLoaded(loaded);

  struct Case { int filter; bool skyboxOn; size_t boxDraws; size_t skyDraws; } cases[] = {
      {2, true, 1, 1}, {1, true, 0, 1}, {0, true, 1, 1}, {2, false, 1, 0}};
  for (const Case& c : cases) {
    RecordingBackend fx;
    ScopedBackend installed(&fx);
    RenderManager::get().setGBufferFilter(c.filter);
    RenderManager::get().setRenderSkybox(c.skyboxOn);
    RenderManager::get().drawGBufferStage1();
    size_t boxDraws = 0, skyDraws = 0;
    // Draws are told apart by mesh pointer, since box and skybox use different meshes.
    for (auto& d : fx.draws) (d.first == sky.get() ? skyDraws : boxDraws)++;
    EXPECT_EQ(boxDraws, c.boxDraws) << "filter " << c.filter;
    EXPECT_EQ(skyDraws, c.skyDraws) << "filter " << c.filter;
  }
}

TEST_F(RenderListTest, ExclusionAndTheTenThousandthItem) {
  RenderScene scene;
  const int n = 10001;
  for (int i = 0; i < n; ++i) scene.addComponent(comp(add(mesh.get(), 0, 0, -5)));
  scene.finalise();
  RenderList& list = scene.getStage1();
  {
    RecordingBackend fx;
    list.prepare(cam);
    list.drawStatic(fx);
    // 10001 items are visible, but drawStatic stops at kMaxDrawnItems.
    EXPECT_EQ(fx.draws.size(), RenderList::kMaxDrawnItems);
  }
  {
    // Excluded owners and, with one entity solo, every other owner are skipped.
    RenderManager::get().excludeEntity(static_cast<int>(entities[0]->getId()));
    RenderManager::get().setOnlyEntity(static_cast<int>(entities[1]->getId()));
    RecordingBackend fx;
    list.prepare(cam);
    list.drawStatic(fx);
    // Only entity 1, the solo one, is drawn.
    EXPECT_EQ(fx.draws.size(), 1u);
    RenderManager::get().setOnlyEntity(static_cast<int>(entities[0]->getId()));
    RecordingBackend none;
    list.prepare(cam);
    list.drawStatic(none);
    // Entity 0 is both solo and excluded, and nothing is drawn: exclusion wins over solo.
    EXPECT_EQ(none.draws.size(), 0u);
  }
}

TEST_F(RenderListTest, RemovalDropsItemsAndLateComponentsMakeNone) {
  auto two = makeMesh(2);
  RenderScene scene;
  Entity* a = add(two.get(), 0, 0, -5);
  Entity* b = add(mesh.get(), 1, 0, -5);
  scene.addComponent(comp(a));
  scene.addComponent(comp(b));
  scene.finalise();
  RenderList& list = scene.getStage1();
  // The mesh made with makeMesh(2) gives a two items and b one, while the cull index keeps one
  // record per component.
  EXPECT_EQ(list.getStaticItems().size(), 3u);  // one item per material
  EXPECT_EQ(list.getCullIndex().getStaticRecords().size(), 2u);

  scene.removeComponent(comp(a));
  EXPECT_EQ(list.getStaticItems().size(), 1u);
  EXPECT_EQ(list.getStaticItems()[0].component, comp(b));
  EXPECT_EQ(list.getCullIndex().getStaticRecords().size(), 1u);

  Entity* late = add(mesh.get(), 2, 0, -5);
  scene.addComponent(comp(late));
  // A component added after finalise() gets no item and no visible entry.
  EXPECT_EQ(list.getStaticItems().size(), 1u);
  list.prepare(cam);
  EXPECT_EQ(list.getVisibleStatic().size(), 1u);

  // Removing something never registered changes nothing.
  Entity* stranger = add(mesh.get(), 0, 0, -5);
  // Removing a component that was never added leaves the items as they were.
  scene.removeComponent(comp(stranger));
  EXPECT_EQ(list.getStaticItems().size(), 1u);
}

TEST_F(RenderListTest, VegetationIsBatchedPerMeshInChunksTheInstanceBufferHolds) {
  auto grass = makeMesh();
  auto bush = makeMesh();
  RenderScene scene;
  // kCapacity + 452 grass instances must split into one full chunk and one of 452.
  const int grassCount = InstanceBatchList::kCapacity + 452;
  for (int i = 0; i < grassCount; ++i) {
    // x takes 50 values within 5 units so every instance stays in view.
    Entity* e = add(grass.get(), float(i % 50) * 0.1f, 0, -5);
    comp(e)->setVegetation(true);
    comp(e)->setTechnique(MeshRenderComp::kTechVegetation);
    scene.addComponent(comp(e));
  }
  for (int i = 0; i < 3; ++i) {
    Entity* e = add(bush.get(), float(i), 0, -5);
    comp(e)->setVegetation(true);
    scene.addComponent(comp(e));
  }
  scene.addComponent(comp(add(mesh.get(), 0, 0, -5)));
  scene.finalise();

  RenderList& list = scene.getStage1();
  list.prepare(cam);
  RecordingBackend fx;
  list.drawStatic(fx);
  // Batches are counted per mesh (grass and bush), while instanced draws are counted per chunk:
  // three here.
  EXPECT_EQ(list.getInstanceBatches().getBatchCount(), 2);
  std::vector<std::pair<const Mesh*, int>> expected = {
      {grass.get(), InstanceBatchList::kCapacity}, {grass.get(), 452}, {bush.get(), 3}};
  auto got = fx.instanced;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // The one plain item is still drawn the ordinary way.
  ASSERT_EQ(fx.draws.size(), 1u);
  EXPECT_EQ(fx.draws[0].first, mesh.get());
}
