#pragma once
// A cube texture of six square faces (IDirect3DCubeTexture9); faces in Direct3D order.
#include "platform/d3d9/BaseTexture.h"

class CubeTexture : public BaseTexture {
 public:
  /// Face surface with a new reference.
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** out);
  /// Locks a face level.
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  /// Unlocks a face level.
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);
  /// Describes a level.
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* out);
  /// Creates a cube texture; null when unsupported (levels 0 = full chain).
  static CubeTexture* create(UINT edge, UINT levels, DWORD usage, D3DFORMAT format);

 private:
  CubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format)
      : BaseTexture(D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format) {}
};
