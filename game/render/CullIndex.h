#pragma once
// Finds the visible components of a render list: static ones through an XZ
// quadtree built once per level, moving ones tested one by one each frame.
// A visible record carries the stamp returned by the last cull.
#include <vector>

#include "game/render/CullRecord.h"
#include "game/render/SpatialNode.h"
#include "platform/d3dx/d3dx_math.h"

class CullIndex {
 public:
  CullIndex() = default;
  CullIndex(const CullIndex&) = delete;
  CullIndex& operator=(const CullIndex&) = delete;
  /// Deletes every record still registered.
  ~CullIndex();

  /// Takes ownership of the record: dynamic ones are tested every cull, static ones enter the tree.
  void add(CullRecord* record);
  /// Takes the record out of the index (every leaf holding it) and deletes it.
  void remove(CullRecord* record);
  /// Splits the tree once the level's static records are in; later records go into the existing leaves.
  void build();
  /// Stamps every record whose box touches the frustum with a new frame stamp and returns that stamp.
  int cull(const D3DXPLANE planes[6]);
  /// Deletes every record and empties the tree.
  void clear();

  /// Whether build has run.
  bool isBuilt() const { return built_; }
  /// The tree's root node.
  const SpatialNode& getRoot() const { return root_; }
  /// The records tested one by one.
  const std::vector<CullRecord*>& getDynamicRecords() const { return dynamicRecords_; }
  /// The records in the tree.
  const std::vector<CullRecord*>& getStaticRecords() const { return staticRecords_; }

 private:
  void cullNode(const SpatialNode& node, const D3DXPLANE planes[6]);

  std::vector<CullRecord*> dynamicRecords_;
  std::vector<CullRecord*> staticRecords_;
  SpatialNode root_;
  int staticCount_ = 0;
  bool built_ = false;
  int frameCounter_ = -1;
};
