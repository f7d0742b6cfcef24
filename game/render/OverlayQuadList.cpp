/*
 * Owns named overlay quads and draws them in insertion order with the fixed-function device. The
 * name map holds raw pointers into the owned list, so both are cleared together. Re-adding a name
 * overwrites that quad in place, keeping its slot in the drawing order.
 */
#include "game/render/OverlayQuadList.h"

#include "game/core/Application.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"

OverlayQuadList& OverlayQuadList::get() {
  static OverlayQuadList list;
  return list;
}

void OverlayQuadList::render() {
  if (!d3dDevice) return;
  for (const auto& q : quads) {
    if (!q->visible) continue;
    const D3DXMATRIX id(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX proj;
    // The projection is width by height centred on the origin, so a quad edge at x = width/2 meets
    // the window's right edge; world and view stay identity.
    D3DXMatrixOrthoLH(&proj, float(Application::width), float(Application::height), 0.0f, 1.0f);
    d3dDevice->SetTransform(D3DTS_WORLD, &id);
    d3dDevice->SetTransform(D3DTS_VIEW, &id);
    d3dDevice->SetTransform(D3DTS_PROJECTION, &proj);
    d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d3dDevice->SetTexture(0, q->texture);
    DWORD cull = D3DCULL_CCW;
    // The cull mode is saved, then restored after the draw, so a quad is never culled by its
    // winding and later drawing keeps the previous mode.
    d3dDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    drawQuadFromBuffer(d3dDevice, q->vertices);
    d3dDevice->SetTexture(0, nullptr);
    d3dDevice->SetRenderState(D3DRS_CULLMODE, cull);
    d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
}

void OverlayQuadList::clear() {
  quads.clear();
  quadsByName.clear();
}

OverlayQuad* OverlayQuadList::add(const std::string& name, const OverlayQuad& quad) {
  auto it = quadsByName.find(name);
  // Overwriting rather than reallocating keeps pointers returned by earlier add or find calls
  // valid.
  if (it != quadsByName.end()) {
    *it->second = quad;
    return it->second;
  }
  quads.push_back(std::make_unique<OverlayQuad>(quad));
  quadsByName[name] = quads.back().get();
  return quads.back().get();
}

OverlayQuad* OverlayQuadList::find(const std::string& name) {
  auto it = quadsByName.find(name);
  return it == quadsByName.end() ? nullptr : it->second;
}
