#pragma once
// One culled thing: a component's box and the frame stamp at which the
// culling index last saw it inside a frustum.
#include "game/core/AABB.h"

class Entity;

struct CullRecord {
  int stamp = -1;              ///< Last frame stamp at which the record was seen.
  Entity* owner = nullptr;     ///< Entity whose world matrix places the box.
  void* payload = nullptr;     ///< The shadow caster owning the record; null for render-list records.
  AABB localBox;               ///< Mesh bounds in model space.
  AABB worldBox;               ///< Box in world space (recomputed every cull for dynamic records).
  bool dynamic = false;        ///< The owner is animated, so the box is re-tested every frame.
  int indexId = -1;            ///< Id in the static index; -1 for dynamic records.
};
