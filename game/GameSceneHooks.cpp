#include "game/GameSceneHooks.h"

#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/ParallelScheduler.h"
#include "game/core/SceneManager.h"
#include "game/logic/LogicController.h"
#include "game/logic/LogicManager.h"
#include "platform/base/Random.h"

void GameSceneHooks::levelBoot() {
  LogicManager::get().boot(SceneManager::get().getCurrentSceneName());
  ParallelScheduler::get().start();
  // physics, AI, post-processing, render, gameplay, projectile, particle-system
  // and animation managers start here, in that order, as their libraries join.
  LogicController::get().boot();
  // water callback, light manager, then the dispatcher:
  EventDispatcher::get().init();
  // GUI, trail and video managers start here.
  EntityManager::get().boot();
  // the sound manager starts last, once per run.
}

void GameSceneHooks::levelOnLoaded(IScene&) {
  LogicManager::get().doString("load_player()");
  // cameras and render states are set up here once the render manager joins.
  EntityManager::get().findPlayer();
  // helper textures and the "game_assist" entity come here.
  platform::srand(static_cast<unsigned>(GameTimer::get().getTime()));
}

void GameSceneHooks::levelUpdate() {
  EntityManager::get().update();
  // render effects, AI
  LogicController::get().update();
  // animation, gameplay, light, GUI, trail, sound, video, menu controller,
  // physics, gameplay late update, particle systems.
}

void GameSceneHooks::levelUnload() {
  // overlays, GUI, video, physics, AI, render, particle systems, gameplay,
  // animation and sound are cleared here, in that order.
  LogicController::get().clear();
  // post-processing, cube maps, lights, trails.
  // The dispatcher goes before the entities so no listener of a deleted component survives.
  EventDispatcher::get().clear();
  EntityManager::get().clear();
}

void GameSceneHooks::sceneLoaded(int, bool sendEvent) {
  Event loaded(EventNames::SCENE_LOADED);
  if (sendEvent) EventDispatcher::get().sendEvent(loaded);
  // the menu controller hears of every scene once it joins.
}
