#include "game/render/RenderUtils.h"

#include <cstdio>
#include <string>

#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/Log.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/IRenderCallback.h"
#include "platform/effect/CompileErrorPolicy.h"
#include "platform/effect/EffectFactory.h"

Effect* mainEffect = nullptr;
IRenderCallback* currentRenderCallback = nullptr;

namespace {
// Handles of the parameters set on every object, refreshed whenever the effect is replaced.
struct Handles {
  uint64_t serial = 0;
  D3DXHANDLE world = nullptr, prevWorld = nullptr, textureDiffuse = nullptr;
};

Handles& handles() {
  static Handles h;
  if (mainEffect && h.serial != mainEffect->serial()) {
    h.serial = mainEffect->serial();
    h.world = mainEffect->GetParameterByName(nullptr, "world");
    h.prevWorld = mainEffect->GetParameterByName(nullptr, "prev_world");
    h.textureDiffuse = mainEffect->GetParameterByName(nullptr, "texture_diffuse");
  }
  return h;
}

float configuredWidth() { return float(Config::get().x_res); }
float configuredHeight() { return float(Config::get().y_res); }

// Full-screen quad width/height for the current pass loop (runTechniqueFullScreen).
int g_fullWidth = 0, g_fullHeight = 0;
void drawFullScreenSized() {
  drawScreenQuad(D3DXVECTOR2(-1, -1), D3DXVECTOR2(1, 1), float(g_fullWidth), float(g_fullHeight));
}
}  // namespace

bool loadEffectFile(const char* name, bool allowCompiled) {
  const std::string base = std::string("data/shaders/") + name;
  const std::string compiled = base + ".compfx", source = base + ".fx";
  bool haveCompiled = false;
  if (FILE* f = std::fopen(compiled.c_str(), "rb")) {
    haveCompiled = true;
    std::fclose(f);
  }
  return compileEffect((haveCompiled && allowCompiled ? compiled : source).c_str());
}

bool compileEffect(const char* path) {
  if (mainEffect) {
    mainEffect->Release();
    mainEffect = nullptr;
  }
  for (;;) {
    TextBuffer* errors = nullptr;
    Effect* e = nullptr;
    const HRESULT hr = D3DXCreateEffectFromFileA(d3dDevice, path, nullptr, nullptr, 0, nullptr, &e, &errors);
    if (SUCCEEDED(hr)) {
      if (errors) errors->Release();
      mainEffect = e;
      return true;
    }
    // A missing device or file gives no compiler text; the box still needs something to say.
    std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer())
                              : std::string(path) + ": the effect could not be created";
    if (errors) errors->Release();
    Log::dbg("Error compiling FX %s: %s\n", path, text.c_str());
    if (CompileErrorPolicy::report(path, text) == CompileErrorPolicy::GiveUp) return false;
  }
}

void releaseEffects() {
  if (mainEffect) {
    mainEffect->Release();
    mainEffect = nullptr;
  }
}

bool recreateDevice(int presentMode) {
  if (!d3dDevice) return false;
  // GL keeps its context across a mode change, so the device rebuilds its back
  // buffers in place; textures and targets made on it stay valid.
  D3DPRESENT_PARAMETERS pp =
      GraphicsDevice::presentParameters(Application::width, Application::height, Config::get().fullscreen, presentMode);
  if (FAILED(d3dDevice->Reset(&pp))) {
    Log::error("cannot re-create the graphics device for presentation mode %d", presentMode);
    return false;
  }
  return loadEffectFile("ingame/techniques", true);
}

void runTechnique(const char* techniqueName, void (*drawFn)()) {
  if (!mainEffect) return;
  if (FAILED(mainEffect->SetTechnique(techniqueName))) Log::dbg("Techname %s not found in effects\n", techniqueName);
  UINT passes = 0;
  if (FAILED(mainEffect->Begin(&passes, 0))) return;
  for (UINT i = 0; i < passes; ++i) {
    mainEffect->BeginPass(i);
    if (drawFn) drawFn();
    mainEffect->EndPass();
  }
  mainEffect->End();
}

void runTechniqueFullScreen(const char* techniqueName, int width, int height) {
  const int savedW = g_fullWidth, savedH = g_fullHeight;
  g_fullWidth = width;
  g_fullHeight = height;
  runTechnique(techniqueName, &drawFullScreenSized);
  g_fullWidth = savedW;
  g_fullHeight = savedH;
}

void drawTextureFullScreen(BaseTexture* texture, const char* techniqueName) {
  if (!mainEffect) return;
  mainEffect->SetTexture(handles().textureDiffuse, texture);
  mainEffect->CommitChanges();
  runTechniqueFullScreen(techniqueName, Config::get().x_res, Config::get().y_res);
}

void drawFullScreenPass() { drawScreenQuad(D3DXVECTOR2(-1, -1), D3DXVECTOR2(1, 1), -1, -1); }

void drawFullScreenPassTopDown() {
  drawScreenQuadTopDown(D3DXVECTOR2(-1, -1), D3DXVECTOR2(1, 1), configuredWidth(), configuredHeight());
}

void buildScreenQuad(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height, bool topDown,
                     ScreenVertex out[4]) {
  if (width < 0) width = configuredWidth();
  if (height < 0) height = configuredHeight();
  // Half a pixel in normalised device coordinates: Direct3D 9 puts pixel centres on integers.
  const float dx = 1.0f / width, dy = 1.0f / height;
  const float v0 = topDown ? 1.0f : 0.0f, v1 = topDown ? 0.0f : 1.0f;
  out[0] = {min.x - dx, min.y + dy, 0.0f, 0.0f, v0};
  out[1] = {max.x - dx, min.y + dy, 0.0f, 1.0f, v0};
  out[2] = {min.x - dx, max.y + dy, 0.0f, 0.0f, v1};
  out[3] = {max.x - dx, max.y + dy, 0.0f, 1.0f, v1};
}

void drawScreenQuad(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height) {
  if (!d3dDevice) return;
  ScreenVertex v[4];
  buildScreenQuad(min, max, width, height, false, v);
  d3dDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
}

void drawScreenQuadTopDown(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height) {
  if (!d3dDevice) return;
  ScreenVertex v[4];
  buildScreenQuad(min, max, width, height, true, v);
  d3dDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
}

void setWorld(const D3DXMATRIX& world) {
  if (!mainEffect) return;
  mainEffect->SetMatrix(handles().world, &world);
  if (currentRenderCallback) currentRenderCallback->onSetWorld(world);
  mainEffect->CommitChanges();
}

void setWorldAndPrevWorld(const D3DXMATRIX& world, const D3DXMATRIX& prevWorld) {
  if (!mainEffect) return;
  Handles& h = handles();
  mainEffect->SetMatrix(h.world, &world);
  mainEffect->SetMatrix(h.prevWorld, &prevWorld);
  if (currentRenderCallback) currentRenderCallback->onSetWorld(world);
  mainEffect->CommitChanges();
}
