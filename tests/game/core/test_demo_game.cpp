// The game object's boot: the two scenes and the first request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/DemoGame.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneManager.h"

namespace {

// Boot must register the GUI menu as scene 0 (2D, no files) and the level as scene 1 (3D, with its
// files in load order), then request the first scene.
TEST(DemoGameTest, BootRegistersTheMenuAndTheLevelAndRequestsTheFirst) {
  DemoGame demo;
  demo.boot();
  // SceneManager is a process-wide singleton, so the scenes registered by boot are read back
  // through get().
  SceneManager& scenes = SceneManager::get();
  ASSERT_EQ(scenes.getSceneCount(), 2);
  EXPECT_EQ(scenes.getDescriptor(0).name, "GuiScene");
  EXPECT_FALSE(scenes.getDescriptor(0).is3D);
  EXPECT_TRUE(scenes.getDescriptor(0).files.empty());
  EXPECT_EQ(scenes.getDescriptor(1).name, "scene0");
  EXPECT_TRUE(scenes.getDescriptor(1).is3D);
  // The lists are compared as vectors, so a file out of order fails just as a missing one does.
  EXPECT_EQ(scenes.getDescriptor(1).files,
            (std::vector<std::string>{"scene0", "scene0_collision", "scene0_extra", "scene0_lights", "scene0_logic",
                                      "scene0_particles", "scene0_fabricks", "scene0_foliage", "scene0_rocks",
                                      "scene0_vasijas", "scene0_po", "scene0_arena", "scene0_firefly", "scene0_mirror",
                                      "scene0_flow", "scene0_mechanisms", "scene0_looks", "scene0_cameras"}));
  EXPECT_EQ(scenes.getFirstScene(), demo.firstScene);
  scenes.update();  // the request made at boot loads the first scene in the first frame
  EXPECT_EQ(scenes.getCurrentIndex(), demo.firstScene);
  // The demo is ended after the checks, while the loaded scene is still current.
  demo.end();
}

}  // namespace
