/*
 * Implements the GUI quad. setQuad turns a corner pair into four strip vertices in device
 * coordinates, update marks the effect shown or retires a one-shot effect through the GUI manager,
 * and render draws the vertices with the stored technique and texture on the manager's effect. The
 * copy constructor, copyFrom, setQuad and the destructor all change the texture through
 * setTexture, which keeps its reference count.
 */
#include "game/render/GUIEffectComp.h"

#include "game/render/GUIParamCallback.h"
#include "game/render/GuiManager.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

// The quad is drawn with a 20-byte stride, so a field added to QuadVertex must fail to compile
// here.
static_assert(sizeof(GUIEffectComp::QuadVertex) == 20, "GUI quads are drawn with a 20-byte stride");

GUIEffectComp::GUIEffectComp() = default;

GUIEffectComp::GUIEffectComp(const GUIEffectComp& other)
    : Component(other),
      name_(other.name_),
      oneShot_(other.oneShot_),
      shown_(other.shown_),
      technique_(other.technique_),
      callback_(other.callback_) {
  for (int i = 0; i < 4; ++i) quad_[i] = other.quad_[i];
  // texture_ starts null in the copy, so this takes a fresh reference on the texture it shares
  // with other.
  setTexture(other.texture_);
}

GUIEffectComp::~GUIEffectComp() {
  // Nothing of the manager may point at a component that is gone.
  GuiManager::get().forget(this);
  setTexture(nullptr);
}

void GUIEffectComp::copyFrom(const GUIEffectComp& other) {
  if (&other == this) return;
  // The owner and the listeners belong to the entity this component sits on,
  // not to the prototype, so only the effect itself is taken over.
  enabled_ = other.enabled_;
  name_ = other.name_;
  oneShot_ = other.oneShot_;
  shown_ = other.shown_;
  for (int i = 0; i < 4; ++i) quad_[i] = other.quad_[i];
  technique_ = other.technique_;
  callback_ = other.callback_;
  setTexture(other.texture_);
}

void GUIEffectComp::setTexture(BaseTexture* texture) {
  // Passing the held texture again returns at once, so its count is neither raised nor dropped;
  // null releases the current one and holds nothing.
  if (texture == texture_) return;
  if (texture) texture->AddRef();
  if (texture_) texture_->Release();
  texture_ = texture;
}

void GUIEffectComp::setQuad(const std::string& technique, BaseTexture* texture, const D3DXVECTOR2& lower,
                            const D3DXVECTOR2& upper, int /*unused*/) {
  technique_ = technique;
  setTexture(texture);
  // Maps 0..1 onto -1..1: lower (0.25, 0.5) gives x0 = -0.5, y0 = 0.0; the strip order is
  // lower-left, lower-right, upper-left, upper-right.
  const float x0 = 2.0f * lower.x - 1.0f, y0 = 2.0f * lower.y - 1.0f;
  const float x1 = 2.0f * upper.x - 1.0f, y1 = 2.0f * upper.y - 1.0f;
  quad_[0] = {x0, y0, 0.0f, 0.0f, 0.0f};
  quad_[1] = {x1, y0, 0.0f, 1.0f, 0.0f};
  quad_[2] = {x0, y1, 0.0f, 0.0f, 1.0f};
  quad_[3] = {x1, y1, 0.0f, 1.0f, 1.0f};
}

void GUIEffectComp::setOneShot(bool oneShot) { oneShot_ = oneShot; }

void GUIEffectComp::rearm() { shown_ = false; }

void GUIEffectComp::play() {}

void GUIEffectComp::markForRemoval() { GuiManager::get().removeActive(this); }

void GUIEffectComp::init() { GuiManager::get().addActive(this); }

void GUIEffectComp::update() {
  // A one-shot effect is marked shown on its first update and retired on the next, when its
  // callback is also dropped.
  if (oneShot_ && shown_) {
    GuiManager::get().retire(this);
    callback_ = nullptr;
  } else {
    shown_ = true;
  }
}

void GUIEffectComp::render() {
  GuiManager& gui = GuiManager::get();
  Effect* effect = gui.getEffect();
  Device* device = gui.getDevice();
  if (!effect || !device) return;
  effect->SetTexture("texture_diffuse", texture_);
  if (FAILED(effect->SetTechnique(technique_.c_str()))) return;  // reported by the effect
  // The callback runs after the technique is chosen and before CommitChanges, so the values it
  // sets reach this draw.
  if (callback_) callback_->applyShaderParams(*effect);
  effect->CommitChanges();
  ScreenVertex quad[4];
  for (int i = 0; i < 4; ++i) quad[i] = {quad_[i].x, quad_[i].y, quad_[i].z, quad_[i].u, quad_[i].v};
  UINT passes = 0;
  effect->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    drawQuadFromBuffer(device, quad);
    effect->EndPass();
  }
  effect->End();
}
