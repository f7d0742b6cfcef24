/*
 * A face-0 view of the shared texture base: every level call passes face 0 to the base's surface
 * and lock helpers.
 */
#include "platform/d3d9/Texture.h"

#include "platform/d3d9/Surface.h"

Texture* Texture::create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format) {
  Texture* t = new Texture(width, height, levels, usage, format);
  if (!t->valid()) {
    // Release drops the single starting reference and so deletes the invalid texture.
    t->Release();
    return nullptr;
  }
  return t;
}

HRESULT Texture::GetSurfaceLevel(UINT level, Surface** out) {
  Surface* s = surfaceAt(0, level);
  if (!out || !s) return D3DERR_INVALIDCALL;
  s->AddRef();
  *out = s;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  return lockLevel(0, level, out, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) { return unlockLevel(0, level); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
  Surface* s = surfaceAt(0, level);
  if (!s) return D3DERR_INVALIDCALL;
  HRESULT hr = s->GetDesc(out);
  // Overwrites the surface's type with the texture type; this is skipped when out is null, where
  // GetDesc has already failed.
  if (out) out->Type = D3DRTYPE_TEXTURE;
  return hr;
}
