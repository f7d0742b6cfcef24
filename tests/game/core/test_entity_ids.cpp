// Entity ids come from one process-wide counter; this program creates no other
// entity, so the first one made here is the first of the process.
#include <gtest/gtest.h>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"

TEST(EntityIds, CountFromZeroAndNeverRestartAcrossLevelReloads) {
  EntityManager manager;
  for (int i = 0; i < 50; ++i) manager.addEntity(new Entity());
  EXPECT_EQ(manager.getEntities().front()->getId(), 0u);
  EXPECT_EQ(manager.getEntities().front()->getName(), "name_0");
  manager.clear();  // a level unload
  for (int i = 0; i < 50; ++i) manager.addEntity(new Entity());
  EXPECT_EQ(manager.getEntities().back()->getId(), 99u);
  EXPECT_EQ(manager.getEntities().back()->getName(), "name_99");
  EXPECT_EQ(manager.getEntityById(99), manager.getEntities().back());
  EXPECT_EQ(manager.getEntityById(0), nullptr);
}
