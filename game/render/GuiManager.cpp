/*
 * Keeps GUI effect components in pointer lists: an active list that update and render walk each
 * frame, a pending list of components retired since the last update, and retired pools keyed by
 * effect name. retire files a component in its name's pool and in pending, and the next update
 * first takes every pending component out of the active list. forget strips a component from all
 * three, while clear empties active and pending but leaves the pools. Drawing reads the device and
 * effect through pointer slots on every render.
 */
#include "game/render/GuiManager.h"

#include <algorithm>

#include "game/core/Config.h"
#include "game/core/GameTimer.h"
#include "game/render/GUIEffectComp.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/GuiEffectLibrary.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

// Fills a slot below items.size() that removeAt left nulled before growing, so the vector never
// shrinks and the constructor's 60 preallocated slots are used first.
void GuiManager::PoolList::add(GUIEffectComp* c) {
  if (count < items.size())
    items[count] = c;
  else
    items.push_back(c);
  ++count;
}

// Order is not kept. With i equal to count - 1 the entry copies onto itself and is then nulled.
// Requires count above zero.
void GuiManager::PoolList::removeAt(size_t i) {
  items[i] = items[count - 1];
  items[count - 1] = nullptr;
  --count;
}

size_t GuiManager::PoolList::find(const GUIEffectComp* c) const {
  for (size_t i = 0; i < count; ++i)
    if (items[i] == c) return i;
  return count;
}

GuiManager::GuiManager() : deviceSlot_(&d3dDevice), effectSlot_(&mainEffect) {
  active_.items.resize(60, nullptr);
}

void GuiManager::init() { GuiEffectLibrary::get().load(); }

void GuiManager::update() {
  // Pending removals run before any update, so an effect retired last frame gets no further
  // update. Pending is then emptied from the back, which only nulls its slots.
  for (size_t i = 0; i < pending_.count; ++i) removeActive(pending_.items[i]);
  while (pending_.count > 0) pending_.removeAt(pending_.count - 1);

  // Effects that join during the loop wait for the next frame. An effect that
  // leaves the list during its own update pulls the last one into its slot, so
  // the slot is visited again rather than skipped.
  size_t remaining = active_.count;
  size_t i = 0;
  // With count 3, if the first effect removes itself, the third moves to slot 0 and is updated
  // there. The second follows, and remaining reaches zero after three visits.
  while (remaining > 0 && i < active_.count) {
    GUIEffectComp* c = active_.items[i];
    if (c->isActive()) c->update();
    --remaining;
    if (i < active_.count && active_.items[i] == c) ++i;
  }
}

void GuiManager::render() {
  Effect* effect = getEffect();
  Device* device = getDevice();
  if (!device || !effect) return;
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // Before a "screen" element is read the back buffer's size stands in for the configured one.
  const Config& config = Config::get();
  const float xRes = float(config.x_res > 0 ? config.x_res : int(device->presentParameters().BackBufferWidth));
  const float yRes = float(config.y_res > 0 ? config.y_res : int(device->presentParameters().BackBufferHeight));
  // Clamping to 1 keeps a zero size from dividing by zero. At 1280 wide the inverse is about
  // 0.00078 and the half-pixel offset about 0.00039.
  const float invRes[2] = {1.0f / std::max(xRes, 1.0f), 1.0f / std::max(yRes, 1.0f)};
  const float halfPixel[2] = {0.5f * invRes[0], 0.5f * invRes[1]};
  effect->SetFloat("game_time", GameTimer::get().getTime());
  effect->SetFloatArray("inv_screen_resolution", invRes, 2);
  effect->SetFloatArray("correction_offset_dx9", halfPixel, 2);
  for (size_t i = 0; i < active_.count; ++i) {
    GUIEffectComp* c = active_.items[i];
    if (c->isActive()) c->render();
  }
}

void GuiManager::clear() {
  while (active_.count > 0) active_.removeAt(active_.count - 1);
  while (pending_.count > 0) pending_.removeAt(pending_.count - 1);
}

void GuiManager::addActive(GUIEffectComp* c) {
  if (c && active_.find(c) == active_.count) active_.add(c);
}

void GuiManager::retire(GUIEffectComp* c) {
  if (!c) return;
  retired_[c->getName()].add(c);
  if (pending_.find(c) == pending_.count) pending_.add(c);
}

void GuiManager::removeActive(GUIEffectComp* c) {
  const size_t i = active_.find(c);
  if (i < active_.count) active_.removeAt(i);
}

void GuiManager::forget(GUIEffectComp* c) {
  removeActive(c);
  size_t i;
  while ((i = pending_.find(c)) < pending_.count) pending_.removeAt(i);
  // Each pool is searched repeatedly because retire adds to a pool without checking, so one
  // component can sit in it more than once.
  for (auto& pool : retired_)
    while ((i = pool.second.find(c)) < pool.second.count) pool.second.removeAt(i);
}

void GuiManager::setGraphics(Device* const* device, Effect* const* effect) {
  deviceSlot_ = device;
  effectSlot_ = effect;
}

const GuiManager::PoolList* GuiManager::getRetired(const std::string& name) const {
  const auto it = retired_.find(name);
  return it == retired_.end() ? nullptr : &it->second;
}
