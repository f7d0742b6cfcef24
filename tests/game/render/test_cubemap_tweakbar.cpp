// The cube-map placement tool: the list refresh, placing and renaming the
// selected cube map every frame, the anchor rules with nudges, and a level
// unload under a selection and an anchor.
#include <gtest/gtest.h>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/render/CubeMapManager.h"
#include "game/render/CubemapTweakbar.h"
#include "game/render/SceneCubeMap.h"

namespace {

class Tweakbar : public ::testing::Test {
 protected:
  void TearDown() override {
    CubeMapManager::get().clear();
    EntityManager::get().clear();
  }
  // An entity of the level at p, optionally carrying a cube map.
  Entity* place(const char* name, Vector3 p, bool cubeMap) {
    Entity* e = new Entity();
    e->setName(name);
    e->setPosition(p);
    if (cubeMap) e->addComponent("CubeMap", new SceneCubeMap());
    EntityManager::get().addEntity(e);
    if (cubeMap) e->init();
    return e;
  }
  static CubeMap* cubeMapOf(Entity* e) { return e->findComponent<CubeMap>(); }

  CubemapTweakbar tool;
};

TEST_F(Tweakbar, IdleOnlyRefreshesTheList) {
  Entity* a = place("a", Vector3(4, 0, 0), true);
  place("b", Vector3(8, 0, 0), true);
  tool.name = "renamed";
  tool.update();
  EXPECT_EQ(CubemapTweakbar::getCubeMapList().size(), 2u);
  EXPECT_EQ(a->getName(), "a");
  EXPECT_FLOAT_EQ(a->getPosition().x, 4.0f);
}

TEST_F(Tweakbar, PlacesAndRenamesTheSelectionEveryFrameWithoutSnapping) {
  Entity* a = place("a", Vector3(4, 0, 0), true);
  tool.select(cubeMapOf(a));
  tool.position = Vector3(3, 1, 0);
  tool.name = "hall";
  for (int frame = 0; frame < 2; ++frame) {
    tool.update();
    EXPECT_EQ(a->getName(), "hall");
    EXPECT_FLOAT_EQ(a->getPosition().x, 3.0f);
    const AABB& box = cubeMapOf(a)->worldBox;
    EXPECT_FLOAT_EQ((box.min.x + box.max.x) * 0.5f, 3.0f);  // bounds follow
    a->setPosition(Vector3(9, 9, 9));  // moved by someone else: put back next frame
  }
}

TEST_F(Tweakbar, AnchorIsTheNearestSceneryAndNudgesAddUp) {
  Entity* probe = place("probe", Vector3(0, 0, 0), true);
  place("other_probe", Vector3(0.2f, 0, 0), true);  // nearer, but a cube map
  Entity* rock = place("rock", Vector3(1, 0, 0), false);
  place("tree", Vector3(2, 0, 0), false);
  tool.select(cubeMapOf(probe));
  tool.snapToAnchor = true;
  tool.frontOffset = 2.0f;
  tool.upOffset = 1.0f;
  tool.update();
  EXPECT_EQ(tool.getAnchorId(), rock->getId());
  // The rock's axes are the world's: front +z, left +x, up +y.
  EXPECT_FLOAT_EQ(probe->getPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(probe->getPosition().y, 1.0f);
  EXPECT_FLOAT_EQ(probe->getPosition().z, 2.0f);
  EXPECT_EQ(tool.frontOffset, 0.0f);
  EXPECT_EQ(tool.upOffset, 0.0f);
  tool.leftOffset = -0.5f;
  tool.update();
  EXPECT_FLOAT_EQ(probe->getPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(probe->getPosition().z, 2.0f);  // the earlier nudge stays
}

TEST_F(Tweakbar, LevelUnloadLeavesNothingBehind) {
  Entity* probe = place("probe", Vector3(0, 0, 0), true);
  Entity* rock = place("rock", Vector3(1, 0, 0), false);
  tool.select(cubeMapOf(probe));
  tool.snapToAnchor = true;
  tool.update();
  ASSERT_EQ(tool.getAnchorId(), rock->getId());

  // The anchor goes away alone: no anchor, the probe stays where it was.
  EntityManager::get().removeEntity(rock);
  EntityManager::get().update();
  EntityManager::get().update();  // gone from the level on the second frame
  tool.update();
  EXPECT_EQ(tool.getAnchor(), nullptr);
  EXPECT_EQ(tool.getSelectedCubeMap(), cubeMapOf(probe));

  // The whole level goes: the selection is dropped, and a new level's cube map is left alone.
  CubeMapManager::get().clear();
  EntityManager::get().clear();
  tool.update();
  EXPECT_EQ(tool.getSelectedCubeMap(), nullptr);
  EXPECT_TRUE(CubemapTweakbar::getCubeMapList().empty());
  Entity* fresh = place("fresh", Vector3(5, 0, 0), true);
  tool.update();
  EXPECT_EQ(fresh->getName(), "fresh");
  EXPECT_FLOAT_EQ(fresh->getPosition().x, 5.0f);
}

}  // namespace
