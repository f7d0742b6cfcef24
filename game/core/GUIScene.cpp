/*
 * Forwards the menu scene's boot, update, render and unload to the scene hooks; loaded_ keeps boot
 * from starting the menu twice until unload clears it.
 */
#include "game/core/GUIScene.h"

#include "game/core/Log.h"
#include "game/core/RenderDevice.h"
#include "game/core/SceneHooks.h"

void GUIScene::boot() {
  if (loaded_) return;
  SceneHooks::get().guiBoot();
  loaded_ = true;
}

void GUIScene::update() { SceneHooks::get().guiUpdate(); }

void GUIScene::render() {
  IRenderDevice& device = RenderDevice::get();
  device.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClearColour, 1.0f, 0);
  if (device.beginScene()) {
    SceneHooks::get().guiRender();
    device.endScene();
  } else {
    Log::dbg("Begin Screen has failed\n");
  }
  // Presents even when beginScene failed.
  device.present();
}

void GUIScene::unload() {
  SceneHooks::get().guiUnload();
  loaded_ = false;
}
