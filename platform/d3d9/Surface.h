#pragma once
// One face and mip level of a texture, as render target, depth-stencil surface or
// lock target. Its reference count is its texture's, as in Direct3D.
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Unknown.h"

class BaseTexture;

class Surface : public Unknown {
 public:
  /// Adds a reference to the owning texture.
  uint32_t AddRef() override;
  /// Drops a reference from the owning texture.
  uint32_t Release() override;
  /// Locks the surface's pixels (also reads back render targets).
  HRESULT LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  /// Uploads what was written while locked.
  HRESULT UnlockRect();
  /// Size, format, usage of the surface.
  HRESULT GetDesc(D3DSURFACE_DESC* out) const;
  /// The texture this surface belongs to.
  BaseTexture* container() const { return owner_; }
  /// Cube face (0 for 2D textures).
  UINT face() const { return face_; }
  /// Mip level.
  UINT level() const { return level_; }
  /// Width in pixels.
  UINT width() const;
  /// Height in pixels.
  UINT height() const;

 private:
  Surface(BaseTexture* owner, UINT face, UINT level) : owner_(owner), face_(face), level_(level) {}
  ~Surface() override = default;
  BaseTexture* owner_;
  UINT face_, level_;
  friend class BaseTexture;
};
