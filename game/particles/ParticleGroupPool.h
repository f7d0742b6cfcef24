#pragma once
// Storage of the groups started by name, and the finished ones on free lists by
// group name for reuse. Each slot's group is made once, on its first use, and
// belongs to an entity of its own, so a group keeps its address for as long as
// the pool lives, however the storage grows.
#include <map>
#include <string>
#include <vector>

#include "game/particles/PoolList.h"

class Entity;
class ParticleGroupComp;

class ParticleGroupPool {
 public:
  /// One default group of storage.
  ParticleGroupPool();
  /// Deletes the wrapping entities and the groups.
  ~ParticleGroupPool();
  /// Storage of 1024 groups.
  void reserve();
  /// A group of that name: a released one when there is one, else a fresh slot filled from the
  /// prototype (or file, or fallback) and wrapped in an entity of its own. Never null.
  ParticleGroupComp* acquire(const std::string& name);
  /// Puts the group on the free list of its name (once, however often it is released).
  void release(ParticleGroupComp* group);
  /// Hands the storage out again from slot 0; the free lists are emptied.
  void clear();
  /// Slots the storage holds.
  size_t size() const { return size_; }
  /// Slots handed out since the last clear.
  size_t used() const { return used_; }
  /// The free list of that name, or null.
  const PoolList<ParticleGroupComp>* freeList(const std::string& name) const;

 private:
  ParticleGroupComp* createGroup();

  size_t size_ = 1;
  size_t used_ = 0;
  std::map<std::string, PoolList<ParticleGroupComp>> freeLists_;
  // Per slot, the wrapping entity (which owns the group) and the group; both
  // made on the slot's first use and reused after a clear.
  std::vector<Entity*> wrappers_;
  std::vector<ParticleGroupComp*> groups_;
};
