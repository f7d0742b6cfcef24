#pragma once
// Base of the in-process level tests: one offscreen device and the shared
// effect for the whole program, as in the game, where meshes keep their buffers
// for the life of the process. Each test has its own game and scene hooks.
#include <gtest/gtest.h>

#include "game/GameSceneHooks.h"
#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

class LevelSuite : public ::testing::Test {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  static void SetUpTestSuite() {
    d3dDevice = gfxtest::makeDevice(kWidth, kHeight);
    if (d3dDevice == nullptr) return;
    RenderDevice::set(&adapter);
    // Held for the whole run so the GL context stays current between frames.
    lockRenderMutex();
    Application::width = kWidth;
    Application::height = kHeight;
    // What the program reads from data/config.xml: the frame's targets take this size.
    Config::get().x_res = kWidth;
    Config::get().y_res = kHeight;
    GameSceneHooks::installGlobals();
    if (loadEffectFile("ingame/techniques", false)) GameSceneHooks::installEffectBackend();
  }
  static void TearDownTestSuite() {
    GameSceneHooks::releaseGraphics();
    releaseEffects();
    if (d3dDevice) d3dDevice->Release();
    d3dDevice = nullptr;
    unlockRenderMutex();
    RenderDevice::set(nullptr);
  }

  static inline GraphicsDevice adapter;
  GameSceneHooks hooks;
  DemoGame game;
};
