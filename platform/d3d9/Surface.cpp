/*
 * Forwards a texture level's reference counting, locking and size queries to its owning texture,
 * using the stored face and level. The surface holds no count or pixels of its own.
 */
#include "platform/d3d9/Surface.h"

#include "platform/d3d9/BaseTexture.h"

uint32_t Surface::AddRef() { return owner_->AddRef(); }
uint32_t Surface::Release() { return owner_->Release(); }

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  return owner_->lockLevel(face_, level_, out, rect, flags);
}

HRESULT Surface::UnlockRect() { return owner_->unlockLevel(face_, level_); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  out->Format = owner_->getFormat();
  out->Type = D3DRTYPE_SURFACE;
  out->Usage = owner_->getUsage();
  // The pool is reported as default whatever the owner holds.
  out->Pool = D3DPOOL_DEFAULT;
  out->Width = width();
  out->Height = height();
  return D3D_OK;
}

UINT Surface::width() const { return owner_->levelWidth(level_); }
UINT Surface::height() const { return owner_->levelHeight(level_); }
