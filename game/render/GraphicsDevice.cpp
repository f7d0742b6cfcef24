/*
 * Wraps the global device for the frame loop. create fills d3dDevice and hands out one adapter
 * whose device calls are skipped while it is null, and release drops it. The effect hooks load and
 * free the shared effect under the render mutex, and installHooks wires these four functions into
 * the application.
 */
#include "game/render/GraphicsDevice.h"

#include "game/core/Application.h"
#include "game/core/RenderMutex.h"
#include "game/render/DebugDraw.h"
#include "game/render/OverlayQuadList.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/GlContext.h"
#include "platform/window/Window.h"

Device* d3dDevice = nullptr;

namespace {
// Holds no state: every call goes through d3dDevice, so this one instance serves each call of
// create.
GraphicsDevice g_adapter;

// The application calls these outside its frames; the GL context follows the
// render mutex, so they take it like any other drawing code.
void loadEffectsHook(bool allowCompiled) {
  lockRenderMutex();
  loadEffectFile("ingame/techniques", allowCompiled);
  // The debug font is made only when missing, so loading the effects again keeps the font already
  // there.
  if (!debugFont) createDebugFont();
  unlockRenderMutex();
}

void releaseEffectsHook() {
  lockRenderMutex();
  // Frees the font, then the queued overlay quads, then the effects, all while the mutex is held.
  releaseDebugFont();
  OverlayQuadList::get().clear();
  releaseEffects();
  unlockRenderMutex();
}
}  // namespace

void GraphicsDevice::clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  if (d3dDevice) d3dDevice->Clear(0, nullptr, flags, argb, z, stencil);
}

bool GraphicsDevice::beginScene() { return d3dDevice && SUCCEEDED(d3dDevice->BeginScene()); }

void GraphicsDevice::endScene() {
  if (d3dDevice) d3dDevice->EndScene();
}

void GraphicsDevice::present() {
  if (d3dDevice) d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void GraphicsDevice::acquireContext() {
  if (d3dDevice) d3dDevice->makeCurrent();
}

void GraphicsDevice::releaseContext() {
  if (d3dDevice) d3dDevice->releaseCurrent();
}

void GraphicsDevice::threadEnding() { GlContext::releaseThreadStorage(); }

D3DPRESENT_PARAMETERS GraphicsDevice::presentParameters(int width, int height, bool fullscreen, int presentMode) {
  D3DPRESENT_PARAMETERS pp{};
  // A negative size is clamped to zero.
  pp.BackBufferWidth = UINT(width > 0 ? width : 0);
  pp.BackBufferHeight = UINT(height > 0 ? height : 0);
  pp.BackBufferFormat = fullscreen ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = fullscreen ? FALSE : TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  switch (presentMode) {
    case 0: pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; break;
    case 1: pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE; break;
    // Mode 2 asks for two intervals only in full screen; a window gets one. Any mode outside 0..2
    // takes the default interval.
    case 2: pp.PresentationInterval = fullscreen ? D3DPRESENT_INTERVAL_TWO : D3DPRESENT_INTERVAL_ONE; break;
    default: pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT; break;
  }
  return pp;
}

IRenderDevice* GraphicsDevice::create(platform::Window& window, int width, int height, bool fullscreen,
                                      std::string* error) {
  // Start-up asks for two intervals in full screen and one in a window.
  const D3DPRESENT_PARAMETERS pp = presentParameters(width, height, fullscreen, 2);
  Device* d = nullptr;
  // On failure d3dDevice keeps its old value, and the caller gets null with the reason in error.
  if (FAILED(Device::Create(window.sdlWindow(), pp, &d, error))) return nullptr;
  d3dDevice = d;
  return &g_adapter;
}

// The argument is not used; the global device is released and set to null.
void GraphicsDevice::release(IRenderDevice*) {
  if (d3dDevice) {
    d3dDevice->Release();
    d3dDevice = nullptr;
  }
}

void GraphicsDevice::installHooks(ApplicationHooks& hooks) {
  hooks.createDevice = &GraphicsDevice::create;
  hooks.releaseDevice = &GraphicsDevice::release;
  hooks.loadEffects = &loadEffectsHook;
  hooks.releaseEffects = &releaseEffectsHook;
}
