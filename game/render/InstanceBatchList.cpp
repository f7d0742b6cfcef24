/*
 * Gathers world matrices per mesh into batches reused frame to frame, then draws each batch,
 * changing technique and material only when they differ from the previous batch's.
 */
#include "game/render/InstanceBatchList.h"

#include <algorithm>

#include "game/render/Material.h"
#include "game/render/RenderBackend.h"

void InstanceBatchList::add(const Mesh* mesh, const Material* material, const char* technique,
                            const D3DXMATRIX& world) {
  Batch* batch = nullptr;
  // There is no break, but a mesh has at most one batch, since a batch is created only when this
  // search finds none.
  for (int i = 0; i < batchCount_; ++i)
    if (batches_[static_cast<size_t>(i)].mesh == mesh) batch = &batches_[static_cast<size_t>(i)];
  if (batch == nullptr) {
    // Batch objects from earlier frames are reused with their matrix storage, so count is reset
    // while matrices keep their size.
    if (static_cast<size_t>(batchCount_) == batches_.size()) batches_.emplace_back();
    batch = &batches_[static_cast<size_t>(batchCount_++)];
    batch->mesh = mesh;
    batch->material = material;
    batch->technique = technique;
    batch->count = 0;
  }
  // Grows by half plus 24: 0 becomes 24, then 60, then 114.
  if (static_cast<size_t>(batch->count) == batch->matrices.size())
    batch->matrices.resize(batch->matrices.size() * 3 / 2 + 24);
  batch->matrices[static_cast<size_t>(batch->count++)] = world;
}

// Five thousand instances of one mesh go out as 2048, 2048 and 904.
void InstanceBatchList::draw(RenderBackend& fx) const {
  const char* technique = nullptr;
  const Material* material = nullptr;
  for (int i = 0; i < batchCount_; ++i) {
    const Batch& b = batches_[static_cast<size_t>(i)];
    if (b.count == 0 || b.mesh == nullptr) continue;
    // Techniques are compared by pointer, so equal names at different addresses set it again.
    if (b.technique != technique) {
      fx.setTechnique(b.technique);
      technique = b.technique;
    }
    if (b.material != nullptr && (material == nullptr || material->getId() != b.material->getId())) {
      b.material->apply(nullptr, fx);
      material = b.material;
      fx.commit();
    }
    // The instance buffer holds kCapacity matrices, so a larger batch is drawn in chunks.
    for (int first = 0; first < b.count; first += kCapacity)
      fx.drawInstanced(*b.mesh, &b.matrices[static_cast<size_t>(first)], std::min(kCapacity, b.count - first));
  }
}
