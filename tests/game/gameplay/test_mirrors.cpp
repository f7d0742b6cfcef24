// Mirrors: the technique a "mirror_player" gets from where it stands, and the
// finder that hands its first material the environment to reflect.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/CubemapFinder.h"
#include "game/gameplay/LevelLookBuilders.h"
#include "game/render/CubeMapManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"

namespace {

/// An entity at position with a mesh component holding one material called "chrome".
std::unique_ptr<Entity> mirrorAt(const Vector3& position, bool withMesh = true) {
  std::unique_ptr<Entity> e(new Entity);
  e->setName("ball");
  e->setPosition(position);
  if (withMesh) {
    MeshRenderComp* mesh = new MeshRenderComp;
    Material* m = new Material;
    m->setName("chrome");
    mesh->addMaterial(m);
    e->addComponent(mesh);
  }
  return e;
}

BaseTexture* fakeTexture(int n) { return reinterpret_cast<BaseTexture*>(static_cast<uintptr_t>(0x1000 * n)); }

class Mirrors : public ::testing::Test {
 protected:
  void TearDown() override {
    CubeMapManager::get().setSkyboxTexture(nullptr);
    GameplayManager::get().clear();
  }
};

TEST_F(Mirrors, TechniqueFollowsTheDistanceToTheMirrorZone) {
  struct Case {
    Vector3 position;
    const char* technique;
    bool rippled;
  } cases[] = {{Vector3(300, 10, 180), "tech_reflectance_deferred_gbuffer", false},        // 80 away
               {Vector3(380, 10, 300), "tech_reflectance_deferred_gbuffer_blurred", true},  // exactly 120
               {Vector3(0, 0, 0), "tech_reflectance_deferred_gbuffer_blurred", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.technique);
    std::unique_ptr<Entity> e = mirrorAt(k.position);
    MirrorBuilder builder;
    builder.beginEntity(e.get());
    builder.endEntity(e.get());
    MeshRenderComp* mesh = e->getComponent<MeshRenderComp>();
    EXPECT_STREQ(mesh->getTechnique(), k.technique);
    EXPECT_EQ(mesh->getMaterial(0)->getName(), k.rippled ? "normal_mirrors" : "chrome");
    EXPECT_NE(e->getComponent<CubemapFinder>(), nullptr);
  }
}

TEST_F(Mirrors, FinderTakesTheSkyboxWhenNoCubeMapIsNearAndThenStopsLooking) {
  std::unique_ptr<Entity> e = mirrorAt(Vector3(60, 0, 50));
  std::unique_ptr<Entity> twin = mirrorAt(Vector3(0, 0, 0));
  CubemapFinder* finder = new CubemapFinder;
  e->addComponent(finder);
  e->init();
  twin->init();
  Material* material = e->getComponent<MeshRenderComp>()->getMaterial(0);
  const int sharedId = material->getId();

  // Nothing to reflect yet (no cube map, no skybox): it keeps looking.
  finder->update();
  EXPECT_FALSE(finder->isFound());
  EXPECT_EQ(material->reflectionCube, nullptr);

  CubeMapManager::get().setSkyboxTexture(fakeTexture(1));
  GameplayManager::get().update();  // the finder is on the per-frame list
  ASSERT_TRUE(finder->isFound());
  EXPECT_EQ(material->reflectionCube, fakeTexture(1));
  // Named after its entity: the twin's material, still called "chrome", keeps its own id.
  EXPECT_EQ(material->getName(), "ball");
  EXPECT_NE(material->getId(), sharedId);
  EXPECT_EQ(twin->getComponent<MeshRenderComp>()->getMaterial(0)->getId(), sharedId);

  CubeMapManager::get().setSkyboxTexture(fakeTexture(2));
  finder->update();
  EXPECT_EQ(material->reflectionCube, fakeTexture(1)) << "found once, for the rest of the level";
}

TEST_F(Mirrors, FinderWithoutAMeshStillFinishesItsSearch) {
  std::unique_ptr<Entity> e = mirrorAt(Vector3(0, 0, 0), false);
  CubemapFinder* finder = new CubemapFinder;
  e->addComponent(finder);
  e->init();
  CubeMapManager::get().setSkyboxTexture(fakeTexture(3));
  finder->update();
  EXPECT_TRUE(finder->isFound());
}

}  // namespace
