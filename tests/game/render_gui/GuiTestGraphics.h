#pragma once
// A headless device and a small stand-in for the shared effect holding the GUI
// technique "tech_image2d", set as the game's device and shared effect. The vertex stage moves
// the quad by the half-pixel correction and flips v, as the game's shader does,
// so texel (x, y) of the texture lands on pixel (x, y) of a target of its size.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>

#include "game/render/GraphicsDevice.h"
#include "game/render/GuiManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace guitest {

inline const char* kGuiEffect = R"(
[common]
uniform sampler2D texture_diffuse;
uniform vec2 correction_offset_dx9;
uniform vec2 inv_screen_resolution;
uniform float game_time;
uniform vec4 tint;
[vertex vs_gui]
layout(location = POSITION0) in vec3 pos;
layout(location = TEXCOORD0) in vec2 uv;
out vec2 v_uv;
void main() {
  gl_Position = vec4(pos.x - 2.0 * correction_offset_dx9.x, pos.y + 2.0 * correction_offset_dx9.y, pos.z, 1.0);
  v_uv = vec2(uv.x, 1.0 - uv.y);
}
[fragment fs_image]
in vec2 v_uv;
void main() {
  oColor0 = texture(texture_diffuse, v_uv);
  // Keeps the shared values alive so the test can read them back.
  if (game_time < -1.0 || inv_screen_resolution.x < 0.0) oColor0 = vec4(0.0);
}
[fragment fs_tint]
void main() { oColor0 = tint; }
[sampler texture_diffuse]
MinFilter = POINT
MagFilter = POINT
AddressU = CLAMP
AddressV = CLAMP
[technique tech_image2d]
pass p0
  vertex = vs_gui
  fragment = fs_image
  CullMode = NONE
  ZEnable = FALSE
[technique tech_tint]
pass p0
  vertex = vs_gui
  fragment = fs_tint
  CullMode = NONE
  ZEnable = FALSE
)";

/// Device of w x h, the GUI effect, and the GUI manager drawing with both.
class GuiGraphics {
 public:
  GuiGraphics(UINT w, UINT h) {
    device = gfxtest::makeDevice(w, h);
    if (!device) return;
    const std::string path = "/tmp/nerith_gui_" + std::to_string(::getpid()) + ".fx";
    std::ofstream(path) << kGuiEffect;
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(device, path, &effect, &errors);
    EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    std::remove(path.c_str());
    // The game's globals: the video player's textures and the GUI draw through them.
    d3dDevice = device;
    mainEffect = effect;
  }
  ~GuiGraphics() {
    d3dDevice = nullptr;
    mainEffect = nullptr;
    if (effect) effect->Release();
    if (device) device->Release();
  }
  /// The back buffer (a reference is released at once; the device keeps it alive).
  Surface* backBuffer() const {
    Surface* s = nullptr;
    device->GetBackBuffer(0, 0, 0, &s);
    if (s) s->Release();
    return s;
  }

  Device* device = nullptr;
  Effect* effect = nullptr;
};

}  // namespace guitest
