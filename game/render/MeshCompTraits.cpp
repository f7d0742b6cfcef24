/*
 * Answers questions about a mesh component's owner by looking up animation components by type name
 * and checking the owner's tag; a component without an owner gets false or null from each.
 */
#include "game/render/MeshCompTraits.h"

#include <string>

#include "game/core/Entity.h"
#include "game/render/MeshRenderComp.h"

namespace {
// Looked up by type name: the animation classes live above the renderer.
const std::string kAnimation = "AnimationComp";
const std::string kBones = "BonesAnimationComp";
const std::string kRigid = "RigidAnimationComp";
const std::string kSkyboxTag = "skybox";
}  // namespace

bool MeshCompTraits::isSkinned(const MeshRenderComp& c) {
  const Entity* e = c.getOwner();
  return e != nullptr && (e->hasComponent(kAnimation) || e->hasComponent(kBones));
}

bool MeshCompTraits::castsDynamicShadow(const MeshRenderComp& c) {
  const Entity* e = c.getOwner();
  if (e == nullptr) return false;
  // An AnimationComp makes it true; a RigidAnimationComp does so only without a
  // BonesAnimationComp, so rigid plus bones gives false.
  return e->hasComponent(kAnimation) || (e->hasComponent(kRigid) && !e->hasComponent(kBones));
}

bool MeshCompTraits::isSkybox(const MeshRenderComp& c) {
  const Entity* e = c.getOwner();
  return e != nullptr && e->getTag() == kSkyboxTag;
}

bool MeshCompTraits::isDynamic(const MeshRenderComp& c) {
  const Entity* e = c.getOwner();
  return e != nullptr && (e->hasComponent(kRigid) || e->hasComponent(kAnimation) || e->hasComponent(kBones));
}

Component* MeshCompTraits::animationOf(const MeshRenderComp& c) {
  const Entity* e = c.getOwner();
  if (e == nullptr) return nullptr;
  // AnimationComp wins when the owner holds both.
  if (Component* a = e->getComponent(kAnimation)) return a;
  return e->getComponent(kBones);
}
