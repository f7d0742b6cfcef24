/*
 * Forwards each level step to the installed SceneHooks and tracks the loaded state; render wraps
 * the level's drawing in clear, begin/end and present.
 */
#include "game/core/Scene.h"

#include "game/core/Log.h"
#include "game/core/RenderDevice.h"
#include "game/core/SceneHooks.h"

void Scene::boot() { SceneHooks::get().levelBoot(); }

void Scene::load() { SceneHooks::get().levelLoad(name_, files_); }

void Scene::onLoaded() {
  SceneHooks::get().levelOnLoaded(*this);
  loaded_ = true;
}

void Scene::update() { SceneHooks::get().levelUpdate(); }

void Scene::render() {
  IRenderDevice& device = RenderDevice::get();
  device.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClearColour, 1.0f, 0);
  // When beginScene fails, the drawing and endScene are skipped, but the buffer is still
  // presented.
  if (device.beginScene()) {
    SceneHooks::get().levelRender();
    device.endScene();
  } else {
    Log::dbg("Begin Scene has failed\n");
  }
  device.present();
}

void Scene::unload() {
  SceneHooks::get().levelUnload();
  loaded_ = false;
}

void Scene::setCamera(const std::string& entityName) { SceneHooks::get().levelSetCamera(entityName); }
