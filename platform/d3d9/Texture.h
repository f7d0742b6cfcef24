#pragma once
// A 2D texture with a mip chain (IDirect3DTexture9).
#include "platform/d3d9/BaseTexture.h"

class Texture : public BaseTexture {
 public:
  /// Level surface with a new reference.
  HRESULT GetSurfaceLevel(UINT level, Surface** out);
  /// Locks a level.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  /// Unlocks a level.
  HRESULT UnlockRect(UINT level);
  /// Describes a level.
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* out);
  /// Creates a texture; null when the format or size is not supported (levels 0 = full chain).
  static Texture* create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format);

 private:
  Texture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format)
      : BaseTexture(D3DRTYPE_TEXTURE, w, h, levels, usage, format) {}
};
