/*
 * Caches effect parameter and technique handles by name and draws full-screen passes with them,
 * sizing each draw from its render target or from the configured resolution. drawIntoTarget wraps
 * drawFullScreen in the target's begin and end. Two global observers, one for pass starts and one
 * for pass ends, each replaced by the next set call, are told of every technique drawn.
 */
#include "game/postprocess/EffectHandle.h"

#include "game/core/Config.h"
#include "game/render/RenderTexture.h"
#include "game/render/RenderUtils.h"

D3DXHANDLE EffectHandle::get(Effect* effect) {
  if (effect == nullptr) return nullptr;
  // A changed serial means the cached handle may be stale, so the name is looked up again. A name
  // the effect lacks gives a null handle, which drawFullScreen rejects.
  if (serial_ != effect->serial()) {
    serial_ = effect->serial();
    handle_ = technique_ ? effect->GetTechniqueByName(name_) : effect->GetParameterByName(nullptr, name_);
  }
  return handle_;
}

namespace {
PassObserver g_observer = nullptr;
void* g_observerUser = nullptr;
PassObserver g_endObserver = nullptr;
void* g_endObserverUser = nullptr;
}  // namespace

Effect* postEffect() { return mainEffect; }

void setPassObserver(PassObserver observer, void* user) {
  g_observer = observer;
  g_observerUser = user;
}

void setPassEndObserver(PassObserver observer, void* user) {
  g_endObserver = observer;
  g_endObserverUser = user;
}

bool drawFullScreen(Effect* effect, D3DXHANDLE technique, int width, int height) {
  if (effect == nullptr || technique == nullptr || FAILED(effect->SetTechnique(technique))) return false;
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return false;
  // The start observer runs only after Begin succeeds, so techniques that fail are not reported.
  if (g_observer != nullptr) g_observer(technique, width, height, g_observerUser);
  for (UINT p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    drawScreenQuad(D3DXVECTOR2(-1, -1), D3DXVECTOR2(1, 1), float(width), float(height));
    effect->EndPass();
  }
  effect->End();
  if (g_endObserver != nullptr) g_endObserver(technique, width, height, g_endObserverUser);
  // A technique with zero passes counts as not drawn.
  return passes > 0;
}

bool drawFullScreen(Effect* effect, D3DXHANDLE technique) {
  int w = 0, h = 0;
  targetSizeOf(nullptr, &w, &h);
  return drawFullScreen(effect, technique, w, h);
}

void targetSizeOf(const RenderTexture* target, int* width, int* height) {
  if (target != nullptr && target->width > 0 && target->height > 0) {
    *width = target->width;
    *height = target->height;
    return;
  }
  // A null or zero-sized target falls back to the configured resolution, clamped to at least 1.
  const Config& cfg = Config::get();
  *width = cfg.x_res > 0 ? cfg.x_res : 1;
  *height = cfg.y_res > 0 ? cfg.y_res : 1;
}

bool drawIntoTarget(Effect* effect, D3DXHANDLE technique, RenderTexture* destination) {
  int w = 0, h = 0;
  targetSizeOf(destination, &w, &h);
  if (destination != nullptr) destination->begin();
  const bool drawn = drawFullScreen(effect, technique, w, h);
  if (destination != nullptr) destination->end();
  return drawn;
}
