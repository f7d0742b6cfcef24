/*
 * Owns the culling records it is given: static ones go into the SpatialNode tree under root_, and
 * dynamic ones into a flat list. Before build, each static add widens the root box to cover it;
 * build subdivides once. cull advances a frame counter, walks the tree and then the dynamic list,
 * and writes that counter into every record found touching the planes, so callers compare stamps
 * with its return value.
 */
#include "game/render/CullIndex.h"

#include <algorithm>

#include "game/core/Entity.h"
#include "game/core/FrustumCulling.h"

CullIndex::~CullIndex() { clear(); }

void CullIndex::add(CullRecord* record) {
  if (record->dynamic) {
    dynamicRecords_.push_back(record);
    return;
  }
  staticRecords_.push_back(record);
  // Ids start at 1 and only grow until clear; remove finds tree entries by this id.
  record->indexId = ++staticCount_;
  SpatialEntry entry;
  entry.box = record->worldBox;
  entry.record = record;
  entry.id = record->indexId;
  entry.payload = record->payload;
  // Only before build does the root box grow, e.g. root (0,0,0)-(10,10,10) plus entry
  // (-5,2,2)-(2,3,3) becomes (-5,0,0)-(10,10,10).
  if (!built_) {
    if (root_.box.isEmpty()) {
      root_.box = entry.box;
    } else {
      Vector3 lo(std::min(root_.box.min.x, entry.box.min.x), std::min(root_.box.min.y, entry.box.min.y),
                 std::min(root_.box.min.z, entry.box.min.z));
      Vector3 hi(std::max(root_.box.max.x, entry.box.max.x), std::max(root_.box.max.y, entry.box.max.y),
                 std::max(root_.box.max.z, entry.box.max.z));
      root_.box.setMinMax(lo, hi);
    }
  }
  root_.insert(entry);
}

void CullIndex::remove(CullRecord* record) {
  if (record == nullptr) return;
  if (record->dynamic) {
    auto it = std::find(dynamicRecords_.begin(), dynamicRecords_.end(), record);
    // A record not registered here returns without being deleted.
    if (it == dynamicRecords_.end()) return;
    dynamicRecords_.erase(it);
  } else {
    auto it = std::find(staticRecords_.begin(), staticRecords_.end(), record);
    if (it == staticRecords_.end()) return;
    root_.erase(record->indexId);
    staticRecords_.erase(it);
  }
  delete record;
}

void CullIndex::build() {
  root_.subdivide();
  built_ = true;
}

void CullIndex::cullNode(const SpatialNode& node, const D3DXPLANE planes[6]) {
  if (classifyAABBInFrustum(planes, node.box) == FRUSTUM_OUTSIDE) return;
  if (node.hasChildren) {
    for (const SpatialNode* child : node.children) cullNode(*child, planes);
    return;
  }
  for (const SpatialEntry& e : node.entries) {
    // A record can sit in several leaves; once stamped this frame it is not tested again.
    if (e.record->stamp == frameCounter_) continue;
    if (classifyAABBInFrustum(planes, e.box) != FRUSTUM_OUTSIDE) e.record->stamp = frameCounter_;
  }
}

int CullIndex::cull(const D3DXPLANE planes[6]) {
  // frameCounter_ starts at -1, so the first cull stamps 0, which a fresh record's stamp of -1
  // never matches.
  ++frameCounter_;
  if (!root_.box.isEmpty()) cullNode(root_, planes);
  for (CullRecord* r : dynamicRecords_) {
    // Without an owner the stored worldBox is tested as it is.
    if (r->owner != nullptr) r->localBox.transform(r->owner->getTransform()->getMatrix(), r->worldBox);
    if (classifyAABBInFrustum(planes, r->worldBox) != FRUSTUM_OUTSIDE) r->stamp = frameCounter_;
  }
  return frameCounter_;
}

void CullIndex::clear() {
  for (CullRecord* r : dynamicRecords_) delete r;
  for (CullRecord* r : staticRecords_) delete r;
  dynamicRecords_.clear();
  staticRecords_.clear();
  root_.clear();
  // Ids restart at 1 and later adds grow the root box again; frameCounter_ keeps counting.
  staticCount_ = 0;
  built_ = false;
}
