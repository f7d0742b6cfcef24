/*
 * Wraps one single-level colour texture, and an optional depth texture, as a render target in the
 * default pool. create records the size and formats, then makes the textures. begin and end swap
 * the device's target and depth surface and put the previous ones back, holding references to them
 * in between. upload fills a texture from CPU pixels instead.
 */
#include "game/render/RenderTexture.h"

#include <algorithm>
#include <cstring>

#include "game/render/GraphicsDevice.h"

namespace {
template <class T>
void releaseAndNull(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
}  // namespace

bool RenderTexture::create(int w, int h, D3DFORMAT fmt, D3DFORMAT depthFmt) {
  return createWithUsage(w, h, fmt, depthFmt, D3DUSAGE_RENDERTARGET);
}

bool RenderTexture::createWithUsage(int w, int h, D3DFORMAT fmt, D3DFORMAT depthFmt, DWORD use) {
  // The size and formats are stored before any check, so a failed create still leaves them set.
  width = w;
  height = h;
  format = fmt;
  depthFormat = depthFmt;
  usage = use;
  if (!d3dDevice || w <= 0 || h <= 0) return false;
  if (FAILED(d3dDevice->CreateTexture(UINT(w), UINT(h), 1, use, fmt, D3DPOOL_DEFAULT, &texture, nullptr))) return false;
  // On failure, whatever was already made stays in place until release.
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) return false;
  if (depthFmt != D3DFMT_UNKNOWN) {
    if (FAILED(d3dDevice->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_DEPTHSTENCIL, depthFmt, D3DPOOL_DEFAULT,
                                        &depthTexture, nullptr)))
      return false;
    if (FAILED(depthTexture->GetSurfaceLevel(0, &depthSurface))) return false;
  }
  return true;
}

void RenderTexture::release() {
  releaseAndNull(surface);
  releaseAndNull(texture);
  releaseAndNull(depthSurface);
  releaseAndNull(depthTexture);
  // The formats and usage are kept, so only the size shows that the target was released.
  width = height = 0;
}

void RenderTexture::beginAt(int index) {
  targetIndex = index;
  if (!d3dDevice) return;
  // This is nulled first so that, if the device has nothing at the index, end unbinds it rather
  // than rebinding a stale surface.
  savedTarget = nullptr;
  d3dDevice->GetRenderTarget(DWORD(index), &savedTarget);
  if (surface) d3dDevice->SetRenderTarget(DWORD(index), surface);
  // Without a depth surface of its own, the target draws with whatever depth surface is already
  // bound.
  if (depthSurface) {
    d3dDevice->GetDepthStencilSurface(&savedDepth);
    d3dDevice->SetDepthStencilSurface(depthSurface);
  }
}

void RenderTexture::begin() { beginAt(0); }

void RenderTexture::end() {
  if (!d3dDevice) return;
  if (savedDepth) {
    d3dDevice->SetDepthStencilSurface(savedDepth);
    releaseAndNull(savedDepth);
  }
  if (savedTarget) {
    d3dDevice->SetRenderTarget(DWORD(targetIndex), savedTarget);
    releaseAndNull(savedTarget);
  } else {
    d3dDevice->SetRenderTarget(DWORD(targetIndex), nullptr);
  }
}

void RenderTexture::clear() { clearToColor(0); }

void RenderTexture::clearToColor(D3DCOLOR argb) {
  if (d3dDevice && surface) d3dDevice->ColorFill(surface, nullptr, argb);
}

bool RenderTexture::upload(const uint32_t* pixels, int sourcePitch, int w, int h) {
  if (!d3dDevice || !pixels || w <= 0 || h <= 0) return false;
  // An existing texture, such as one made by create, is locked as it is, and its stored size sets
  // the clamp.
  if (!texture) {
    width = w;
    height = h;
    if (FAILED(d3dDevice->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture, nullptr)))
      return false;
  }
  D3DLOCKED_RECT lr;
  if (FAILED(texture->LockRect(0, &lr, nullptr, 0))) return false;
  // For example, 800x600 source pixels into a 640x480 texture copy 2560 bytes in each of 480 rows.
  // The source pitch counts 32-bit words; lr.Pitch counts bytes.
  const size_t rowBytes = size_t(std::min(w, width)) * 4;
  const int rows = std::min(h, height);
  for (int r = 0; r < rows; ++r)
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(r) * size_t(lr.Pitch), pixels + size_t(r) * size_t(sourcePitch),
                rowBytes);
  texture->UnlockRect(0);
  return true;
}
