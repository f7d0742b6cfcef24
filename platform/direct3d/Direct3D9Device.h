#pragma once
// The Direct3D 9 device interface over our OpenGL device: what a host hands a
// library that fills its textures. Calls go to the GL device, whose context must
// be current on the calling thread.
#include <atomic>

#include "platform/direct3d/D3D9.h"  // first: see there
#include "platform/d3d9/Device.h"

class Direct3D9Device : public IDirect3DDevice9 {
 public:
  /// Wraps device (taking a reference of it), with one reference of its own. GL has no
  /// power-of-two or square limits; textureCaps is what GetDeviceCaps reports, so a
  /// host can stand in for a device that has them.
  static Direct3D9Device* Create(Device* device, DWORD textureCaps = 0);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                      DWORD filter) override;

  /// The GL device underneath (no new reference).
  Device* device() const { return device_; }

 private:
  Direct3D9Device(Device* device, DWORD textureCaps);
  virtual ~Direct3D9Device();
  std::atomic<ULONG> refs_{1};
  Device* device_;
  DWORD textureCaps_;
};
