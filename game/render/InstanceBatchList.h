#pragma once
// Vegetation drawn with hardware instancing: one batch per mesh, holding the
// world matrices of this frame's visible instances. Batches and matrix arrays
// are reused frame to frame.
#include <cstddef>
#include <vector>

#include "platform/d3dx/d3dx_math.h"

class Material;
class Mesh;
class RenderBackend;

class InstanceBatchList {
 public:
  /// Instances one upload of the instance buffer holds.
  static constexpr int kCapacity = 2048;

  /// One mesh's instances.
  struct Batch {
    const Mesh* mesh = nullptr;               ///< Mesh drawn per instance.
    const Material* material = nullptr;       ///< First material of the first component seen.
    const char* technique = nullptr;          ///< Technique of the vegetation component.
    std::vector<D3DXMATRIX> matrices;         ///< World matrices; only the first count are used.
    int count = 0;                            ///< Instances this frame.
  };

  /// Empties every batch (storage kept).
  void clear() { batchCount_ = 0; }
  /// Adds an instance to the batch of its mesh (a new batch when the mesh has none yet).
  void add(const Mesh* mesh, const Material* material, const char* technique, const D3DXMATRIX& world);
  /// Draws every batch; more than kCapacity instances of one mesh go in several draws.
  void draw(RenderBackend& fx) const;
  /// Number of batches in use.
  int getBatchCount() const { return batchCount_; }
  /// The batch at i (below the count).
  const Batch& getBatch(int i) const { return batches_[static_cast<size_t>(i)]; }

 private:
  std::vector<Batch> batches_;
  int batchCount_ = 0;
};
