/*
 * Adapts the platform Device to the frame loop's IRenderDevice. create fills the presentation
 * parameters, builds the device on the window and hands it back detached from the calling thread.
 * Every other method forwards one call to the device, and the destructor makes the device current
 * before releasing it.
 */
#include "game/D3D9RenderDevice.h"

#include "platform/d3d9/Device.h"
#include "platform/window/Window.h"

D3D9RenderDevice* D3D9RenderDevice::create(platform::Window& window, int width, int height, bool fullscreen,
                                           std::string* error) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  // Full screen needs an explicit back buffer format and presents every second vertical blank.
  // Windowed takes the display's format through UNKNOWN and presents every blank.
  pp.BackBufferFormat = fullscreen ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = fullscreen ? FALSE : TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = fullscreen ? D3DPRESENT_INTERVAL_TWO : D3DPRESENT_INTERVAL_ONE;
  Device* device = nullptr;
  if (FAILED(Device::Create(window.sdlWindow(), pp, &device, error)) || !device) return nullptr;
  // The render mutex makes the context current for whoever holds it; start detached.
  device->releaseCurrent();
  return new D3D9RenderDevice(device);
}

D3D9RenderDevice::~D3D9RenderDevice() {
  // The context is made current on the destroying thread before Release, because create leaves the
  // device detached.
  device_->makeCurrent();
  device_->Release();
}

void D3D9RenderDevice::clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  device_->Clear(0, nullptr, flags, argb, z, stencil);
}

bool D3D9RenderDevice::beginScene() { return SUCCEEDED(device_->BeginScene()); }

void D3D9RenderDevice::endScene() { device_->EndScene(); }

void D3D9RenderDevice::present() { device_->Present(nullptr, nullptr, nullptr, nullptr); }

void D3D9RenderDevice::acquireContext() { device_->makeCurrent(); }

void D3D9RenderDevice::releaseContext() { device_->releaseCurrent(); }
