/*
 * Drives a trail entity with a bone of an animated character. Init finds the character's
 * AnimationComp (by name, then by tag), resolves the bone id and the Tail, snaps the trail to the
 * bone and joins the gameplay list. Each update reads the bone again and moves the pose toward it.
 * Once the tail reports dead, the controller removes its own entity. The model pointer is cached
 * so that the bone id is looked up again only when the animation returns a different model.
 */
#include "game/particles/TailController.h"

#include <cal3d/bone.h>
#include <cal3d/skeleton.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/particles/Tail.h"

TailController::~TailController() { GameplayManager::get().removeComponent(this); }

Tail* TailController::findTail(const Entity* entity) {
  return entity != nullptr ? entity->findComponentInAncestors<Tail>() : nullptr;
}

void TailController::init() {
  EntityManager& entities = EntityManager::get();
  Entity* character = entities.getEntityByName(entityName);
  animation = character ? character->findComponent<AnimationComp>() : nullptr;
  if (animation == nullptr) {
    // The tag lookup also runs when an entity of that name exists but has no AnimationComp.
    character = entities.getEntityByTag(entityName);
    animation = character ? character->findComponent<AnimationComp>() : nullptr;
  }
  if (boneName.empty()) boneName = getOwnerName();
  // Reset so that a second init keeps no stale model. The header's default boneId of 0 would pass
  // followBone's boneId < 0 test as the first bone, so -1 is what marks "no bone".
  model = nullptr;
  boneId = -1;
  if (animation != nullptr) {
    model = animation->getModel();
    if (model != nullptr) boneId = model->getBoneId(boneName);
  }
  // Keyed by entity and bone name, so each missing pair is logged once; init still goes on, and
  // followBone returns early when there is no animation.
  if (animation == nullptr || boneId < 0)
    Log::errorOnce("tailcontroller:" + entityName + ":" + boneName,
                   "trail \"%s\": no animated character \"%s\" with a bone \"%s\"; the trail stays where it is",
                   getOwnerName().c_str(), entityName.c_str(), boneName.c_str());
  // A tail given through setTail before init is kept.
  if (tail == nullptr) tail = findTail(getOwner());
  // Snapping sets the smoothed pose to the bone pose, so the first frame does not glide from the
  // default pose.
  followBone(true);
  GameplayManager::get().addComponent(this);
}

void TailController::update() {
  followBone(false);
  // The removed entity is the controller's owner, which is not always the tail's owner, because
  // findTail also searches ancestors.
  if (tail != nullptr && tail->isDead()) EntityManager::get().removeEntity(getOwner());
}

void TailController::followBone(bool snap) {
  if (animation == nullptr || tail == nullptr || tail->getOwner() == nullptr) return;
  // The model can be rebuilt (an animation reload): the id follows it, looked up only then.
  if (animation->getModel() != model) {
    model = animation->getModel();
    boneId = model != nullptr ? model->getBoneId(boneName) : -1;
  }
  CalSkeleton* skeleton = model != nullptr ? model->getSkeleton() : nullptr;
  // getBone is only called with an id inside the current skeleton's bone list.
  if (skeleton == nullptr || boneId < 0 || boneId >= static_cast<int>(skeleton->getVectorBone().size())) return;
  CalBone* bone = skeleton->getBone(boneId);
  const CalVector& t = bone->getTranslationAbsolute();
  const CalQuaternion& r = bone->getRotationAbsolute();
  const Vector3 p(t.x, t.y, t.z);
  // Cal3D turns the other way round: its w is negated for D3DX.
  const D3DXQUATERNION q(r.x, r.y, r.z, -r.w);
  if (snap) {
    smoothedPosition = p;
    smoothedRotation = q;
  } else {
    // Exponential smoothing: with keep 0.45, when the bone jumps 1.0 along x, the smoothed x moves
    // 0.55 on this update and 0.2475 on the next, leaving a gap of 0.2025.
    const float keep = positionKeep;
    smoothedPosition = Vector3(smoothedPosition.x * keep + p.x * (1.0f - keep),
                               smoothedPosition.y * keep + p.y * (1.0f - keep),
                               smoothedPosition.z * keep + p.z * (1.0f - keep));
    D3DXQUATERNION blended;
    // Slerp returns its first quaternion at weight 0 and its second at weight 1, so with the new
    // pose first and a weight of 0.99, each update turns only 1% of the way toward the bone.
    D3DXQuaternionSlerp(&blended, &q, &smoothedRotation, rotationKeep);
    smoothedRotation = blended;
  }
  // The pose goes on the tail's owner, which may be an ancestor of this controller's entity.
  TransformComp* transform = tail->getOwner()->getTransform();
  transform->setLocalPositionAndRotation(smoothedPosition, smoothedRotation);
  // The local pose alone leaves the world pose stale until the character moves: re-derive it now.
  if (TransformComp* parent = transform->getParent()) parent->updateChildren();
}
