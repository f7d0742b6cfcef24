/*
 * Fixture giving each test a headless 16x8 device in the global d3dDevice, with Config's
 * resolution set to match and its back buffer and depth surface held.
 */
#pragma once
// Puts a headless device in d3dDevice for the duration of a test.
#include "game/core/Config.h"
#include "game/render/GraphicsDevice.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

class RenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3dDevice = gfxtest::makeDevice(kW, kH);
    ASSERT_NE(d3dDevice, nullptr);
    d3dDevice->GetBackBuffer(0, 0, 0, &back);
    d3dDevice->GetDepthStencilSurface(&depth);
    Config::get().x_res = int(kW);
    Config::get().y_res = int(kH);
  }
  void TearDown() override {
    if (back) back->Release();
    if (depth) depth->Release();
    // The surfaces are released before their device, and the global is then cleared so nothing
    // later reaches a released device.
    if (d3dDevice) d3dDevice->Release();
    d3dDevice = nullptr;
  }
  static constexpr UINT kW = 16, kH = 8;
  Surface* back = nullptr;
  Surface* depth = nullptr;
};
