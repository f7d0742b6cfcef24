/*
 * Collects particle group entries in drawList and, when depth sorted, also in sortedEntries with
 * their transforms. createFrames must run first, because render does nothing while the ring is
 * empty. Each render rebuilds the draw list in far-to-near order when sorted, fills one ring
 * frame, uploads another and draws a third. clear forgets the entries and releases the buffers.
 */
#include "game/particles/ParticleRenderBatch.h"

#include <cmath>
#include <utility>

#include "game/core/CameraComp.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/render/RenderList.h"
#include "game/render/RenderManager.h"

namespace {
constexpr size_t kSortedSlots = 1024;
}

void SortedParticleList::add(const SortedParticleEntry& e) {
  // Growth example: 1 slot becomes ceil(2 × 1.5) = 3, then 3 becomes ceil(4 × 1.5) = 6; the
  // constructor starts with 1 slot.
  if (static_cast<size_t>(count) >= items.size())
    items.resize(static_cast<size_t>(std::ceil(static_cast<float>(items.size() + 1) * 1.5f)));
  items[static_cast<size_t>(count++)] = e;
}

// The last live item fills the hole, so order is lost. With i == count - 1 the slot is copied onto
// itself.
void SortedParticleList::removeAt(int i) { items[static_cast<size_t>(i)] = items[static_cast<size_t>(--count)]; }

void SortedParticleList::remove(const ParticleGroupEntry* entry) {
  for (int i = 0; i < count; ++i)
    if (items[static_cast<size_t>(i)].group == entry->group) {
      removeAt(i);
      return;
    }
}

void ParticleRenderBatch::createFrames() {
  frames.clear();
  frames.reserve(static_cast<size_t>(frameCount));
  for (int i = 0; i < frameCount; ++i) {
    frames.emplace_back();
    frames.back().setCapacity(capacity);
  }
  // Only grows: a list already longer than 1024 keeps its length.
  if (sortedEntries.items.size() < kSortedSlots) sortedEntries.items.resize(kSortedSlots);
  currentFrame = 0;
}

void ParticleRenderBatch::add(ParticleGroupEntry* entry) {
  drawList.registerGroup(entry);
  if (depthSorted) {
    ParticleGroupComp* g = entry->group;
    // A group with no owner gets a null transform, which sortByDistance counts as distance 0, so
    // it is drawn last.
    sortedEntries.add({entry, g, g->getOwner() ? g->getTransform() : nullptr});
  }
}

void ParticleRenderBatch::remove(ParticleGroupEntry* entry) {
  drawList.unregisterGroup(entry);
  if (depthSorted) sortedEntries.remove(entry);
}

void ParticleRenderBatch::sortByDistance() {
  if (sortedEntries.count < 2) return;
  CameraComp* camera = RenderManager::get().getActiveCamera();
  // Without an active camera, distances are measured from a default-constructed Vector3.
  const Vector3 eye = camera ? camera->getPosition() : Vector3();
  auto distSq = [&](const SortedParticleEntry& e) {
    return e.transform ? vec3DistanceSq(eye, e.transform->getPosition()) : 0.0f;
  };
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int k = 0; k + 1 < sortedEntries.count; ++k) {
      SortedParticleEntry& a = sortedEntries.items[static_cast<size_t>(k)];
      SortedParticleEntry& b = sortedEntries.items[static_cast<size_t>(k + 1)];
      // The strict comparison leaves equal distances in their order. Passes repeat until one makes
      // no swap, which costs O(n²) on reversed input.
      if (distSq(a) < distSq(b)) {
        std::swap(a, b);
        swapped = true;
      }
    }
  }
}

void ParticleRenderBatch::drawEachSystemOnce() {
  int names = 0;
  for (int i = 0; i < drawList.count; ++i) names += drawList.items[static_cast<size_t>(i)].count > 0 ? 1 : 0;
  if (names == 0) return;
  ParticleInstanceFrame warm;
  warm.setCapacity(names);
  for (int i = 0; i < drawList.count; ++i) {
    const ParticleBatchItem& item = drawList.items[static_cast<size_t>(i)];
    // Items without a first system are skipped, even though the capacity above counted them.
    if (item.count <= 0 || item.entries[0].system == nullptr) continue;
    const ParticleInstance empty{};
    warm.instances.append(&empty, 1);
    // Each range covers exactly the one empty instance just appended.
    warm.addRange(1, *item.entries[0].system);
  }
  warm.upload();
  warm.draw();
  warm.release();
}

void ParticleRenderBatch::render() {
  if (frames.empty()) return;
  // The ring draws what was filled two frames ago: after a load the first particles would
  // otherwise build their shader states in the third frame, a player's.
  if (RenderList::drawsAll()) drawEachSystemOnce();
  ParticleInstanceFrame& fill = frames[static_cast<size_t>(currentFrame)];
  if (depthSorted) {
    sortByDistance();
    // In sorted mode the draw list is rebuilt every frame in the sorted order, so groups draw far
    // to near.
    drawList.clearEntries();
    for (int i = 0; i < sortedEntries.count; ++i) drawList.registerGroup(sortedEntries.items[static_cast<size_t>(i)].entry);
  }
  fill.clear();
  drawList.fillFrame(fill);
  // Trace with 3 frames starting at 0: fill 0, upload 1, draw 2; next call fill 2, upload 0, draw
  // 1; then fill 1, upload 2, draw 0. With 2 frames the first step is skipped, so a frame is
  // filled and uploaded together and drawn one call later.
  if (frameCount > 2) currentFrame = (currentFrame + 1) % frameCount;
  frames[static_cast<size_t>(currentFrame)].upload();
  currentFrame = (currentFrame + 1) % frameCount;
  frames[static_cast<size_t>(currentFrame)].draw();
}

void ParticleRenderBatch::clear() {
  drawList.clearEntries();
  for (ParticleInstanceFrame& f : frames) f.release();
  // Only the count is reset; the slots keep their length for reuse.
  sortedEntries.count = 0;
}
