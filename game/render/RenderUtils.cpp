#include "game/render/RenderUtils.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Quads by their vertices, each in a buffer of its own; lookUps counts draws for the
// least-recently-drawn choice.
struct QuadSlot {
  ScreenVertex vertices[4];
  VertexBuffer* buffer = nullptr;
  uint64_t lastUse = 0;
};
struct QuadCache {
  QuadSlot slots[kScreenQuadBuffers];
  uint64_t deviceSerial = 0;
  uint64_t draws = 0;
};
QuadCache g_quads;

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

// A technique the game draws with that the effect lacks (a damaged or older effect
// file): told once, and whatever draws with it is skipped.
void reportMissingTechnique(const Effect& effect, const char* name) {
  Log::errorOnce("technique:" + effect.path() + ":" + name,
                 "%s has no technique \"%s\"; what draws with it is not drawn", effect.path().c_str(), name);
}

bool compileEffect(const char* path) {
  Effect::setMissingTechniqueHandler(&reportMissingTechnique);
  if (mainEffect) {
    mainEffect->Release();
    mainEffect = nullptr;
  }
  for (;;) {
    TextBuffer* errors = nullptr;
    Effect* e = nullptr;
    std::vector<std::string> faults;
    const HRESULT hr = EffectFactory::createFromFile(d3dDevice, path, &e, &errors, &faults);
    // A file cut short still gives an effect (or a compile error further on): the file is named here.
    for (const std::string& fault : faults) Log::error("%s", fault.c_str());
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
  releaseScreenQuads();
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
  // A missing technique is reported by the effect; drawing with the previous one instead would draw wrong.
  if (FAILED(mainEffect->SetTechnique(techniqueName))) return;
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
  drawQuadFromBuffer(d3dDevice, v);
}

void drawScreenQuadTopDown(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height) {
  if (!d3dDevice) return;
  ScreenVertex v[4];
  buildScreenQuad(min, max, width, height, true, v);
  drawQuadFromBuffer(d3dDevice, v);
}

void drawQuadFromBuffer(Device* device, const ScreenVertex vertices[4]) {
  if (device == nullptr) return;
  QuadCache& c = g_quads;
  if (c.deviceSerial != device->serial()) {
    // Buffers of an earlier device went with its context: forgotten, never touched.
    for (QuadSlot& slot : c.slots) slot = QuadSlot();
    c.deviceSerial = device->serial();
  }
  ++c.draws;
  QuadSlot* found = nullptr;
  QuadSlot* oldest = &c.slots[0];
  for (QuadSlot& slot : c.slots) {
    if (slot.buffer != nullptr && std::memcmp(slot.vertices, vertices, sizeof slot.vertices) == 0) {
      found = &slot;
      break;
    }
    if (slot.lastUse < oldest->lastUse) oldest = &slot;
  }
  if (found == nullptr) {
    found = oldest;
    // A buffer that was drawn from is refilled into fresh storage (discard), so no queued draw waits.
    if (found->buffer == nullptr &&
        FAILED(device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                          &found->buffer)))
      found->buffer = nullptr;
    void* p = nullptr;
    if (found->buffer == nullptr || FAILED(found->buffer->Lock(0, 0, &p, D3DLOCK_DISCARD)) || p == nullptr) {
      Log::errorOnce("screen quad buffer", "render: the device refused a screen quad's vertex buffer");
      return;
    }
    std::memcpy(p, vertices, 4 * sizeof(ScreenVertex));
    found->buffer->Unlock();
    std::memcpy(found->vertices, vertices, sizeof found->vertices);
  }
  found->lastUse = c.draws;
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device->SetStreamSourceFreq(0, 1);
  device->SetStreamSource(0, found->buffer, 0, sizeof(ScreenVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void releaseScreenQuads() {
  for (QuadSlot& slot : g_quads.slots) {
    if (slot.buffer != nullptr && g_quads.deviceSerial == (d3dDevice ? d3dDevice->serial() : 0)) slot.buffer->Release();
    slot = QuadSlot();
  }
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
