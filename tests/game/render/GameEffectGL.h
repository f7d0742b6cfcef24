#pragma once
// The start of the tests that draw through the game's shared effect on real Mesa: a headless
// device in the game's place with the configured screen at its size, and the shared effect
// compiled on it.
#include <gtest/gtest.h>

#include "game/core/Config.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace fixtures {

/// Opens a headless w x h device as d3dDevice, sets Config's x_res and y_res to that size and
/// compiles data/shaders/ingame/techniques.fx on it as mainEffect; dev and fx hold them for the
/// caller to release. A device or effect that cannot be made fails fatally, the latter with the
/// compiler's text: call it in ASSERT_NO_FATAL_FAILURE.
inline void openGameEffect(int w, int h, Device*& dev, Effect*& fx) {
  dev = gfxtest::makeDevice(UINT(w), UINT(h));
  ASSERT_NE(dev, nullptr);
  d3dDevice = dev;
  Config::get().x_res = w;
  Config::get().y_res = h;
  TextBuffer* errors = nullptr;
  const HRESULT hr = EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors);
  ASSERT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  mainEffect = fx;
}

}  // namespace fixtures
