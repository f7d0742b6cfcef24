/*
 * Cube texture over BaseTexture whose faces are squares of side edge. create() releases the object
 * and returns null when the base constructor refused; the other calls pass the face and level to
 * the shared lock and surface code.
 */
#include "platform/d3d9/CubeTexture.h"

#include "platform/d3d9/Surface.h"

CubeTexture* CubeTexture::create(UINT edge, UINT levels, DWORD usage, D3DFORMAT format) {
  CubeTexture* t = new CubeTexture(edge, levels, usage, format);
  if (!t->valid()) {
    t->Release();
    return nullptr;
  }
  return t;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** out) {
  Surface* s = surfaceAt(face, level);
  if (!out || !s) return D3DERR_INVALIDCALL;
  s->AddRef();
  *out = s;
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* out, const RECT* rect,
                              DWORD flags) {
  return lockLevel(face, level, out, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) { return unlockLevel(face, level); }

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
  Surface* s = surfaceAt(0, level);
  if (!s) return D3DERR_INVALIDCALL;
  HRESULT hr = s->GetDesc(out);
  // Face 0 stands for all faces, and the type is overwritten so the description reports a cube.
  if (out) out->Type = D3DRTYPE_CUBETEXTURE;
  return hr;
}
