#include "game/particles/ParticleGroupPool.h"

#include <cmath>

#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"

namespace {
constexpr size_t kReserved = 1024;
constexpr size_t kFreeListStart = 12;
}  // namespace

ParticleGroupPool::ParticleGroupPool() = default;

ParticleGroupPool::~ParticleGroupPool() {
  for (Entity* e : wrappers_) delete e;  // each deletes its group
}

void ParticleGroupPool::reserve() {
  if (size_ < kReserved) size_ = kReserved;
}

ParticleGroupComp* ParticleGroupPool::createGroup() {
  // The last slot is never handed out before the storage grows.
  if (used_ >= size_ - 1) size_ = static_cast<size_t>(std::ceil(static_cast<float>(size_ + 1) * 1.5f));
  const size_t index = used_++;
  if (index >= groups_.size()) {
    groups_.resize(index + 1, nullptr);
    wrappers_.resize(index + 1, nullptr);
  }
  if (groups_[index] == nullptr) {
    Entity* wrapper = new Entity;
    ParticleGroupComp* g = new ParticleGroupComp;
    wrapper->addComponent(g);
    wrappers_[index] = wrapper;
    groups_[index] = g;
  }
  return groups_[index];
}

ParticleGroupComp* ParticleGroupPool::acquire(const std::string& name) {
  auto it = freeLists_.find(name);
  if (it != freeLists_.end() && it->second.count > 0) {
    ParticleGroupComp* g = it->second.items[0];
    it->second.removeAt(0);
    if (g != nullptr) return g;
  }
  ParticleGroupComp* g = createGroup();
  // A slot reused after a clear keeps its entity: one wrapper per slot, never
  // one per use. Its systems are loaded afresh for the new name, and the entity stands at the
  // origin again, as a new one does: a group started without a place (a screen prompt) shows
  // where its file puts it, not where the slot's group of an earlier level was placed.
  g->clearSystems();
  g->spawned = false;
  g->started = false;
  if (g->getOwner() != nullptr) {
    TransformComp* t = g->getTransform();
    t->setPosition(Vector3());
    t->setRotation(D3DXQUATERNION(0, 0, 0, 1));
  }
  ParticleGroupLibrary::get().loadGroup(*g, name, true);
  return g;
}

void ParticleGroupPool::release(ParticleGroupComp* group) {
  auto it = freeLists_.find(group->name);
  if (it == freeLists_.end()) {
    it = freeLists_.emplace(group->name, PoolList<ParticleGroupComp>()).first;
    it->second.items.resize(kFreeListStart, nullptr);
  }
  PoolList<ParticleGroupComp>& list = it->second;
  // A group released twice must not be handed out twice.
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.items[i] == group) return;
  list.add(group);
}

void ParticleGroupPool::clear() {
  used_ = 0;
  freeLists_.clear();
}

const PoolList<ParticleGroupComp>* ParticleGroupPool::freeList(const std::string& name) const {
  auto it = freeLists_.find(name);
  return it == freeLists_.end() ? nullptr : &it->second;
}
