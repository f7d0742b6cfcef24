/*
 * Boots the demo: reads its settings, registers the menu scene and the level with its list of
 * scene files, checks the configured first scene against the number of registered scenes and
 * starts it.
 */
#include "game/core/DemoGame.h"

#include "game/core/Log.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneManager.h"

void DemoGame::boot() {
  Log::dbg("Before onBoot\n");
  loadSettings("demo");

  SceneManager& scenes = SceneManager::get();
  scenes.addScene(SceneDescriptor("GuiScene", false));
  SceneDescriptor level("scene0", true);
  level.files = {"scene0",          "scene0_collision", "scene0_extra",    "scene0_lights", "scene0_logic",
                 "scene0_particles", "scene0_fabricks", "scene0_foliage", "scene0_rocks",  "scene0_vasijas",
                 "scene0_po",       "scene0_arena",     "scene0_firefly", "scene0_mirror",
                 "scene0_flow",     "scene0_mechanisms",
                 "scene0_looks",      "scene0_cameras"};
  // Registering the menu first and the level second matches kMenuScene 0 and kLevelScene 1.
  scenes.addScene(level);

  // A settings file naming a scene that does not exist would leave the screen empty forever.
  if (firstScene < 0 || firstScene >= scenes.getSceneCount()) {
    Log::warning("data/demo.xml: firstScene %d is not a scene, starting the menu", firstScene);
    firstScene = kMenuScene;
  }
  scenes.setFirstScene(firstScene);
  startFirstScene();
  Log::dbg("onBoot completed\n");
}

// The index is read back from the manager, so this starts whatever setFirstScene last stored.
void DemoGame::startFirstScene() { SceneManager::get().changeScene(SceneManager::get().getFirstScene()); }
