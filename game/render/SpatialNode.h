#pragma once
// A node of the XZ quadtree that holds the static culling records. Leaves
// hold entries; an entry that overlaps several quarters lives in each of them.
#include <vector>

#include "game/core/AABB.h"

struct CullRecord;

/// A record's box as inserted in the tree.
struct SpatialEntry {
  AABB box;                      ///< World box at insertion.
  CullRecord* record = nullptr;  ///< The record the entry stands for.
  int id = 0;                    ///< The record's index id.
  void* payload = nullptr;       ///< The record's payload.
};

class SpatialNode {
 public:
  /// Entries a leaf may hold before it is split.
  static constexpr int kSplitThreshold = 64;
  /// Deepest level that is still split; keeps piles of overlapping boxes from recursing without end.
  static constexpr int kMaxDepth = 8;

  SpatialNode() = default;
  SpatialNode(const SpatialNode&) = delete;
  SpatialNode& operator=(const SpatialNode&) = delete;
  /// Deletes the children.
  ~SpatialNode();

  /// Stores the entry in this leaf, or in every child whose box overlaps it in X and Z.
  void insert(const SpatialEntry& entry);
  /// Splits a leaf of kSplitThreshold or more entries into quarters, recursively, down to kMaxDepth; a split that would more than double the entries is not made.
  void subdivide(int depth = 0);
  /// Erases every entry with the id from this node and its descendants.
  void erase(int id);
  /// Deletes the children and the entries and forgets the box.
  void clear();
  /// True when the two boxes overlap in X and Z (touching counts).
  static bool overlapsXZ(const AABB& a, const AABB& b);

  std::vector<SpatialEntry> entries;      ///< Entries of a leaf.
  std::vector<SpatialNode*> children;     ///< Four quarters once split.
  SpatialNode* parent = nullptr;          ///< Null for the root.
  AABB box;                               ///< Area covered (full Y range of the root).
  int hasChildren = 0;                    ///< 1 once split.
  int id = -1;                            ///< Unused label, kept for debugging.
};
