/*
 * Presents the GL device behind the Direct3D 9 texture, surface and device interfaces.
 * Direct3D9Device forwards texture creation and StretchRect to the wrapped Device, and wraps each
 * Texture it gets back in a Direct3D9Texture. GetSurfaceLevel wraps a level's Surface in a
 * Direct3D9Surface that holds a reference to its texture wrapper, so the texture lives as long as
 * any surface taken from it. StretchRect accepts only surfaces made here and unwraps them back to
 * the GL surfaces before forwarding.
 */
#include "platform/direct3d/Direct3D9Device.h"

#include "platform/direct3d/ComObject.h"

namespace {

class Direct3D9Texture;

// A level of a texture; it keeps its texture alive, as a Direct3D surface does.
class Direct3D9Surface : public IDirect3DSurface9, direct3d::RefCount {
 public:
  Direct3D9Surface(Direct3D9Texture* owner, Surface* surface);
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return direct3d::answer<IDirect3DSurface9>(this, riid, ppv, {IID_IUnknown, IID_IDirect3DSurface9});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override { return surface_->GetDesc(desc); }
  Surface* surface() const { return surface_; }

 private:
  friend class direct3d::RefCount;
  virtual ~Direct3D9Surface();
  Direct3D9Texture* owner_;
  Surface* surface_;
};

class Direct3D9Texture : public IDirect3DTexture9, direct3d::RefCount {
 public:
  explicit Direct3D9Texture(Texture* texture) : texture_(texture) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return direct3d::answer<IDirect3DTexture9>(this, riid, ppv, {IID_IUnknown, IID_IDirect3DTexture9});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return texture_->GetLevelDesc(level, desc); }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Levels are looked up through surfaceAt with a first argument of 0. A null result fails the
    // call and leaves *out null.
    Surface* s = texture_->surfaceAt(0, level);
    if (!s) return D3DERR_INVALIDCALL;
    *out = new Direct3D9Surface(this, s);
    return D3D_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return texture_->LockRect(level, locked, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override { return texture_->UnlockRect(level); }

 private:
  friend class direct3d::RefCount;
  // The wrapper owns the texture reference that CreateTexture received from the GL device, and it
  // gives that reference back here.
  virtual ~Direct3D9Texture() { texture_->Release(); }
  Texture* texture_;
};

Direct3D9Surface::Direct3D9Surface(Direct3D9Texture* owner, Surface* surface) : owner_(owner), surface_(surface) {
  // This pairs with the Release in the destructor, which keeps the texture wrapper alive while any
  // of its surfaces exists.
  owner_->AddRef();
}

Direct3D9Surface::~Direct3D9Surface() { owner_->Release(); }

}  // namespace

Direct3D9Device* Direct3D9Device::Create(Device* device, DWORD textureCaps) {
  // A null device gives a null result instead of a wrapper.
  return device ? new Direct3D9Device(device, textureCaps) : nullptr;
}

Direct3D9Device::Direct3D9Device(Device* device, DWORD textureCaps) : device_(device), textureCaps_(textureCaps) {
  device_->AddRef();
}

Direct3D9Device::~Direct3D9Device() { device_->Release(); }

HRESULT Direct3D9Device::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDirect3DDevice9) return E_NOINTERFACE;
  *ppv = static_cast<IDirect3DDevice9*>(this);
  AddRef();
  return S_OK;
}

ULONG Direct3D9Device::AddRef() { return ++refs_; }

ULONG Direct3D9Device::Release() {
  const ULONG left = --refs_;
  // The count starts at 1 from Create. The final Release deletes the device, which in turn
  // releases the GL device.
  if (left == 0) delete this;
  return left;
}

HRESULT Direct3D9Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  caps->TextureCaps = textureCaps_;
  return D3D_OK;
}

HRESULT Direct3D9Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
  // Shared handles are not supported, so any non-null shared pointer fails the call.
  if (!texture || shared) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // x & (x - 1) clears the lowest set bit, so the result is zero only for powers of two and for 0.
  // For example, 128 & 127 = 0 passes, while 96 & 95 = 64 fails. The check runs only when the caps
  // reported by GetDeviceCaps announce the limit.
  if ((textureCaps_ & D3DPTEXTURECAPS_POW2) && ((width & (width - 1)) || (height & (height - 1))))
    return D3DERR_INVALIDCALL;
  if ((textureCaps_ & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  // On failure the GL device's error code is returned unchanged and *texture stays null.
  const HRESULT hr = device_->CreateTexture(width, height, levels, usage, format, pool, &t);
  if (FAILED(hr)) return hr;
  *texture = new Direct3D9Texture(t);
  return D3D_OK;
}

HRESULT Direct3D9Device::StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                     const RECT* dstRect, DWORD filter) {
  // The casts turn null pointers and surfaces from any other implementation into null, and both
  // cases fail the call.
  auto* s = dynamic_cast<Direct3D9Surface*>(src);
  auto* d = dynamic_cast<Direct3D9Surface*>(dst);
  if (!s || !d) return D3DERR_INVALIDCALL;
  return device_->StretchRect(s->surface(), srcRect, d->surface(), dstRect, filter);
}
