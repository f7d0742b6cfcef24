// The final stretch's mirrors switch their cube maps by where the player
// stands, and a double's cube map captures from an offset fixed in its frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/gameplay/CubemapController.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/MirrorControllers.h"
#include "game/render/CubeMapManager.h"
#include "game/render/SceneCubeMap.h"

namespace {

class MirrorControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    CubeMapManager::get().clear();
    GameplayManager::get().clear();
  }
  void TearDown() override {
    CubeMapManager::get().clear();
    EntityManager::get().clear();
    GameplayManager::get().clear();
  }

  // A cube map on an entity of that name, registered with the manager.
  CubeMap* cubeMap(const std::string& name) {
    Entity* e = new Entity;
    e->setName(name);
    SceneCubeMap* cube = new SceneCubeMap;
    e->addComponent("CubeMap", cube);
    EntityManager::get().addEntity(e);
    CubeMapManager::get().add(cube);
    return cube;
  }
};

}  // namespace

TEST_F(MirrorControllers, FinalStretchZonesAreTestedInXAndZAndTheLowerOneWinsOnABorder) {
  FinalZoneMirrorController zones;
  zones.init();
  struct Case {
    Vector3 point;
    int zone;
  } cases[] = {{Vector3(372.5f, -0.5f, 175.5f), 0},  // the border of zones 0 and 1
               {Vector3(368.0f, 50.0f, 174.0f), 0},  // high above zone 0
               {Vector3(376.0f, 0.0f, 176.5f), 1},
               {Vector3(379.0f, 0.0f, 177.0f), 1},  // overlap of 1 and 2
               {Vector3(390.0f, 0.0f, 180.0f), 3},
               {Vector3(300.0f, 0.0f, 175.0f), -1}};
  for (const Case& k : cases) EXPECT_EQ(zones.zoneOf(k.point), k.zone) << k.point.x << " " << k.point.z;
}

TEST_F(MirrorControllers, FinalStretchSwitchesTheCubeMapsOfTheStretchWhereThePlayerStands) {
  Entity* player = new Entity;
  player->setName("player");
  player->setTag("player");
  EntityManager::get().addEntity(player);
  EntityManager::get().findPlayer();
  player->setPosition(Vector3(368.0f, 0.0f, 174.0f));
  FinalZoneMirrorController* controller = new FinalZoneMirrorController;
  player->addComponent(controller);
  controller->init();

  // Until the stretch's cube maps exist, nothing is switched on.
  GameplayManager::get().update();
  EXPECT_EQ(controller->getCurrentZone(), -1);
  CubeMap* zone0 = cubeMap("final_zone_0_a");
  CubeMap* zone1 = cubeMap("final_zone_1");
  CubeMap* zone12 = cubeMap("final_zone_12");  // the pattern for zone 1 matches it too
  CubeMap* other = cubeMap("cubemap_hall");
  GameplayManager::get().update();  // hides all and counts them
  EXPECT_FALSE(zone0->isActive());
  EXPECT_FALSE(zone1->isActive());
  EXPECT_TRUE(other->isActive());
  GameplayManager::get().update();
  EXPECT_EQ(controller->getCurrentZone(), 0);
  EXPECT_TRUE(zone0->isActive());
  EXPECT_FALSE(zone1->isActive());

  player->setPosition(Vector3(376.0f, 0.0f, 176.5f));
  GameplayManager::get().update();
  EXPECT_FALSE(zone0->isActive());
  EXPECT_TRUE(zone1->isActive());
  EXPECT_TRUE(zone12->isActive());

  // Outside every stretch the last one stays on; back in zone 0 it switches back.
  player->setPosition(Vector3(0.0f, 0.0f, 0.0f));
  GameplayManager::get().update();
  EXPECT_TRUE(zone1->isActive());
  player->setPosition(Vector3(366.0f, 0.0f, 174.0f));
  GameplayManager::get().update();
  EXPECT_TRUE(zone0->isActive());
  EXPECT_FALSE(zone1->isActive());
}

TEST_F(MirrorControllers, DoublesCubeMapCapturesFromAnOffsetThatTurnsWithItsRoot) {
  const std::string file = "data/gameplay/cubemap_controller_test_double.xml";
  {
    std::ofstream out(file);
    out << "<smasheable_controller><properties upOffset=\"5\" /></smasheable_controller>";
  }
  Entity* root = new Entity;
  root->setName("test_root");
  Entity* e = new Entity;
  e->setName("test_double");
  EntityManager::get().addEntity(root);
  EntityManager::get().addEntity(e);
  e->setParent(root);
  SceneCubeMap* cube = new SceneCubeMap;
  e->addComponent("CubeMap", cube);
  CubemapController* controller = new CubemapController;
  e->addComponent(controller);
  controller->init();
  std::remove(file.c_str());
  // Only upOffset in the file: the other two take their fixed values.
  EXPECT_FLOAT_EQ(controller->leftOffset, 10.0f);
  EXPECT_FLOAT_EQ(controller->upOffset, 5.0f);
  EXPECT_FLOAT_EQ(controller->frontOffset, 25.0f);
  controller->update();
  const Vector3 straight = cube->offset;
  // A quarter turn of the root about the vertical axis turns the capture point with it.
  root->getTransform()->rotateY(1.5707964f);
  controller->update();
  const Vector3 turned = cube->offset;
  EXPECT_NEAR(turned.y, straight.y, 1e-4);
  EXPECT_NEAR(turned.x * turned.x + turned.z * turned.z, straight.x * straight.x + straight.z * straight.z, 1e-2);
  EXPECT_NEAR(turned.x * straight.x + turned.z * straight.z, 0.0f, 1e-2);  // at right angles

  // Without a settings file the offsets stay 0 and the capture point is the owner's own.
  Entity* bare = new Entity;
  bare->setName("test_no_file");
  EntityManager::get().addEntity(bare);
  SceneCubeMap* bareCube = new SceneCubeMap;
  bare->addComponent("CubeMap", bareCube);
  CubemapController* bareController = new CubemapController;
  bare->addComponent(bareController);
  bareController->init();
  EXPECT_FLOAT_EQ(bareController->leftOffset + bareController->upOffset + bareController->frontOffset, 0.0f);
}
