/*
 * Runs the three anti-aliasing passes through the post effect and owns what they need: two
 * screen-size targets for edges and blending weights, and two dynamic textures filled from the
 * computed area and search tables. init sizes and creates all of them. run draws the edges, then
 * the weights, then the blended picture. reset frees the targets alone, and releaseDeviceResources
 * frees everything. run returns false instead of drawing when any of these resources or the effect
 * is missing.
 */
#include "game/postprocess/Smaa.h"

#include <cstring>

#include "game/core/Config.h"
#include "game/core/Log.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/SmaaTables.h"
#include "game/render/GraphicsDevice.h"

namespace {
struct SmaaHandles {
  EffectHandle threshold{"threshld"}, steps{"maxSearchSteps"}, stepsDiag{"maxSearchStepsDiag"},
      corner{"cornerRounding"}, color{"colorTex2D"}, edges{"edgesTex2D"}, area{"areaTex2D"}, search{"searchTex2D"},
      blend{"blendTex2D"};
  EffectHandle techEdges{"ColorEdgeDetection", true}, techWeights{"BlendWeightCalculation", true},
      techBlend{"NeighborhoodBlending", true};
};
SmaaHandles& smaaHandles() {
  static SmaaHandles h;
  return h;
}

// Releases a held texture and nulls the pointer, so a later call with the same pointer only sets
// it to null again.
template <class T>
void releaseTexture(T*& t) {
  if (t != nullptr) t->Release();
  t = nullptr;
}

// One level, dynamic, filled row by row from a table of rowBytes a row.
Texture* uploadTable(int w, int h, D3DFORMAT format, const std::vector<uint8_t>& bytes, size_t rowBytes) {
  Texture* t = nullptr;
  if (FAILED(d3dDevice->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT, &t, nullptr)))
    return nullptr;
  D3DLOCKED_RECT lr{};
  // A texture that cannot be locked is released and null is returned, so the caller sees a single
  // failure case.
  if (FAILED(t->LockRect(0, &lr, nullptr, 0))) {
    t->Release();
    return nullptr;
  }
  // The locked pitch can be wider than a table row, so rows are copied one at a time. The area
  // table's rows are 160 texels of two bytes (320 bytes); the search table's rows are 66 bytes.
  for (int row = 0; row < h; ++row)
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(row) * size_t(lr.Pitch), &bytes[size_t(row) * rowBytes],
                rowBytes);
  t->UnlockRect(0);
  return t;
}
}  // namespace

Smaa::~Smaa() { PropertiesRegistry::get().remove(this); }

bool Smaa::makeTables() {
  // Both being present means the tables survive from an earlier init, since reset keeps them. If
  // only one is left over, it is released and both are rebuilt.
  if (areaTex_ != nullptr && searchTex_ != nullptr) return true;
  releaseTexture(areaTex_);
  releaseTexture(searchTex_);
  areaTex_ = uploadTable(SmaaTables::kAreaWidth, SmaaTables::kAreaHeight, D3DFMT_A8L8, SmaaTables::areaTable(),
                         size_t(SmaaTables::kAreaWidth) * 2);
  searchTex_ = uploadTable(SmaaTables::kSearchWidth, SmaaTables::kSearchHeight, D3DFMT_L8, SmaaTables::searchTable(),
                           size_t(SmaaTables::kSearchWidth));
  // Counts every rebuild attempt, whether it failed or not: after releaseDeviceResources the next
  // init adds one, while after reset it adds none.
  ++tableUploads_;
  return areaTex_ != nullptr && searchTex_ != nullptr;
}

void Smaa::init() {
  const Config& cfg = Config::get();
  width = cfg.x_res;
  height = cfg.y_res;
  // Registration comes before the checks below, so the entry exists even when nothing is created.
  PropertiesRegistry::get().add("smaa", this);
  if (d3dDevice == nullptr || width <= 0 || height <= 0) return;
  edges_.release();
  blend_.release();
  // A failure is only logged; run then finds a null surface or texture and returns false.
  if (!edges_.create(width, height, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN) ||
      !blend_.create(width, height, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN))
    Log::error("smaa: could not create the %dx%d edge and blend targets; anti-aliasing is skipped", width, height);
  if (!makeTables()) Log::error("smaa: could not create the area and search textures; anti-aliasing is skipped");
}

bool Smaa::run(RenderTexture* source, RenderTexture* target) {
  Effect* fx = postEffect();
  if (fx == nullptr || d3dDevice == nullptr || source == nullptr || edges_.surface == nullptr ||
      blend_.surface == nullptr || areaTex_ == nullptr || searchTex_ == nullptr)
    return false;
  SmaaHandles& h = smaaHandles();
  // The stencil is cleared once, before the first pass binds its target.
  d3dDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);

  edges_.begin();
  // The edge target is cleared each run, so nothing from the previous frame remains in it.
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  fx->SetFloat(h.threshold.get(fx), threshold);
  fx->SetFloat(h.steps.get(fx), maxSearchSteps);
  fx->SetFloat(h.stepsDiag.get(fx), maxSearchStepsDiag);
  fx->SetFloat(h.corner.get(fx), cornerRounding);
  fx->SetTexture(h.color.get(fx), source->getTexture());
  fx->CommitChanges();
  // All three passes draw at the size captured by init, not at the size of source or target.
  drawFullScreen(fx, h.techEdges.get(fx), width, height);
  edges_.end();

  blend_.begin();
  // Pixels without an edge are not drawn by the weight pass: they keep this 0.
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  fx->SetTexture(h.edges.get(fx), edges_.getTexture());
  fx->SetTexture(h.area.get(fx), areaTex_);
  fx->SetTexture(h.search.get(fx), searchTex_);
  fx->CommitChanges();
  drawFullScreen(fx, h.techWeights.get(fx), width, height);
  blend_.end();

  // With no target the result goes to whichever target is bound.
  if (target != nullptr) target->begin();
  fx->SetTexture(h.color.get(fx), source->getTexture());
  fx->SetTexture(h.blend.get(fx), blend_.getTexture());
  fx->CommitChanges();
  drawFullScreen(fx, h.techBlend.get(fx), width, height);
  if (target != nullptr) target->end();
  // The effect keeps no reference to the targets past the frame.
  fx->SetTexture(h.edges.get(fx), nullptr);
  fx->SetTexture(h.blend.get(fx), nullptr);
  return true;
}

void Smaa::reset() {
  edges_.release();
  blend_.release();
}

void Smaa::releaseDeviceResources() {
  reset();
  releaseTexture(areaTex_);
  releaseTexture(searchTex_);
}
