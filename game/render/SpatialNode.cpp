/*
 * Builds and edits the XZ quadtree. insert appends to leaves or descends into overlapping
 * children. subdivide splits crowded leaves into quarters, copies each entry into every quarter
 * its box touches, and recurses. erase removes an id throughout the tree, and clear frees the
 * children.
 */
#include "game/render/SpatialNode.h"

#include <cmath>

SpatialNode::~SpatialNode() { clear(); }

bool SpatialNode::overlapsXZ(const AABB& a, const AABB& b) {
  // Centre distance is compared with the summed half extents on X and Z only, so Y never affects
  // overlap.
  return std::fabs(a.center.x - b.center.x) <= a.halfExtents.x + b.halfExtents.x &&
         std::fabs(a.center.z - b.center.z) <= a.halfExtents.z + b.halfExtents.z;
}

void SpatialNode::insert(const SpatialEntry& entry) {
  if (!hasChildren) {
    entries.push_back(entry);
    return;
  }
  // An entry that overlaps several children is stored in each of them.
  for (SpatialNode* child : children)
    if (overlapsXZ(child->box, entry.box)) child->insert(entry);
}

void SpatialNode::subdivide(int depth) {
  if (hasChildren || static_cast<int>(entries.size()) < kSplitThreshold || depth >= kMaxDepth) return;
  const Vector3& lo = box.min;
  const Vector3& half = box.halfExtents;
  for (int q = 0; q < 4; ++q) {
    SpatialNode* child = new SpatialNode;
    child->parent = this;
    // Bit 0 of q picks the upper X half and bit 1 the upper Z half; every quarter keeps the
    // parent's Y range.
    const float x0 = lo.x + ((q & 1) ? half.x : 0.0f);
    const float z0 = lo.z + ((q & 2) ? half.z : 0.0f);
    child->box.setMinMax(Vector3(x0, box.min.y, z0), Vector3(x0 + half.x, box.max.y, z0 + half.z));
    children.push_back(child);
  }
  for (const SpatialEntry& e : entries)
    for (SpatialNode* child : children)
      if (overlapsXZ(child->box, e.box)) child->entries.push_back(e);

  // Boxes large against the node land in several quarters. When the split
  // more than doubles the stored entries (a pile of overlapping boxes), further
  // splits would only copy the pile, so the node stays a leaf.
  size_t stored = 0;
  for (SpatialNode* child : children) stored += child->entries.size();
  // For example, 64 entries that land as 129 copies undo the split and leave this node a leaf.
  if (stored > 2 * entries.size()) {
    for (SpatialNode* child : children) delete child;
    children.clear();
    return;
  }
  // Only an accepted split moves the entries to the children and frees this node's storage.
  entries.clear();
  entries.shrink_to_fit();
  hasChildren = 1;
  for (SpatialNode* child : children) child->subdivide(depth + 1);
}

void SpatialNode::erase(int entryId) {
  // The index advances only when nothing is erased, because erasing shifts the next entry into
  // slot i.
  for (size_t i = 0; i < entries.size();) {
    if (entries[i].id == entryId)
      entries.erase(entries.begin() + static_cast<long>(i));
    else
      ++i;
  }
  for (SpatialNode* child : children) child->erase(entryId);
}

void SpatialNode::clear() {
  for (SpatialNode* child : children) delete child;
  children.clear();
  entries.clear();
  hasChildren = 0;
  box = AABB();
}
