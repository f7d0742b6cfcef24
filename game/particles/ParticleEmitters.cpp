/*
 * Chooses spawn points for particles: a random vertex of a cached particle mesh, or a bone of the
 * skeleton of an animated entity. Each emitter stays disabled until setup or setModel finds usable
 * data. Its index state is re-randomised by reset.
 */
#include "game/particles/ParticleEmitters.h"

#include "game/animation/AnimationComp.h"
#include "game/animation/ModelWrapper.h"

#include <cal3d/skeleton.h>
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/particles/ParticleEnv.h"
#include "game/particles/ParticleMeshCache.h"

namespace {
// integer part of u x (n - 1), 0 when n - 1 <= 0: the last index only when u is exactly 1.
int randomIndex(int n) { return n - 1 <= 0 ? 0 : static_cast<int>(ParticleEnv::random() * static_cast<float>(n - 1)); }
}  // namespace

void MeshEmitter::setup(const std::string& meshName) {
  // An empty name returns without touching any state, so an earlier mesh stays in use.
  if (meshName.empty()) return;
  mesh = ParticleMeshCache::get().getCpuMesh(meshName);
  if (mesh == nullptr || mesh->vertexCount() <= 0) {
    enabled = false;
    return;
  }
  vertexCount = mesh->vertexCount();
  // Example: 10 vertices and u = 0.5 give int(0.5 x 9) = 4.
  currentVertex = randomIndex(vertexCount);
  enabled = true;
}

Vector3 MeshEmitter::pickPosition() {
  if (!enabled) return Vector3();
  currentVertex = randomIndex(vertexCount);
  return mesh->vertexPosition(currentVertex);
}

void MeshEmitter::reset() { currentVertex = randomIndex(vertexCount); }

void SkeletonEmitter::setup(const std::string& entityName) {
  if (entityName.empty()) return;
  EntityManager& entities = EntityManager::get();
  AnimationComp* anim = nullptr;
  // The entity is looked up by name first. The tag lookup runs only when that finds no animation
  // component.
  if (Entity* e = entities.getEntityByName(entityName)) anim = e->findComponent<AnimationComp>();
  if (anim == nullptr)
    if (Entity* e = entities.getEntityByTag(entityName)) anim = e->findComponent<AnimationComp>();
  setModel(anim ? anim->getModel() : nullptr);
}

void SkeletonEmitter::setModel(ModelWrapper* m) {
  // Clearing first leaves the emitter disabled on every early return below.
  clear();
  if (m == nullptr || m->getSkeleton() == nullptr) return;
  const int bones = static_cast<int>(m->getSkeleton()->getVectorBone().size());
  // Without bones there is nowhere to spawn: the emitter stays off.
  if (bones <= 0) return;
  model = m;
  boneCount = bones;
  nextBone = randomIndex(boneCount);
  enabled = true;
}

int SkeletonEmitter::bonePosition(int bone, Vector3& out) {
  if (!enabled) {
    out = Vector3();
    return -1;
  }
  // A bone index outside the skeleton (a particle from another model) uses the walk instead.
  const int used = bone >= 0 && bone < boneCount ? bone : nextBone;
  model->getBonePosition(used, out);
  // The walk advances even when the caller's own bone was used. Example: 12 bones and nextBone 9
  // give (9 + 5) % 12 = 2.
  nextBone = (nextBone + 5) % boneCount;
  return used;
}

void SkeletonEmitter::reset() { nextBone = randomIndex(boneCount); }

void SkeletonEmitter::clear() {
  enabled = false;
  model = nullptr;
  boneCount = 0;
  nextBone = 0;
}
