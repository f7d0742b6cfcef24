/*
 * The singleton shared by both player cube map kinds. beforeUpdate finds the "po" and "hun"
 * children, retrying while either mesh is missing, and makes po active whenever its mesh is
 * active. Cube maps call countUse while drawing; afterUpdate then switches the inactive animation
 * on while uses were counted, switches it off on the first frame without use, and restarts the
 * count.
 */
#include "game/render/PlayerMutationCubeMapCallback.h"

#include "game/core/Entity.h"
#include "game/render/CubeMap.h"
#include "game/render/MeshRenderComp.h"

namespace {
// The animation libraries sit above rendering, so their components are found by type name.
Component* findAnimation(const Entity* e) {
  if (e == nullptr) return nullptr;
  // The bones animation wins when an entity has both components.
  if (Component* c = e->getComponent("BonesAnimationComp")) return c;
  return e->getComponent("AnimationComp");
}
}  // namespace

PlayerMutationCubeMapCallback& PlayerMutationCubeMapCallback::get() {
  static PlayerMutationCubeMapCallback callback;
  return callback;
}

void PlayerMutationCubeMapCallback::findCharacters() {
  const Entity* po = CubeMap::findPlayerChild("po");
  const Entity* hun = CubeMap::findPlayerChild("hun");
  poMesh_ = po ? po->getComponent<MeshRenderComp>() : nullptr;
  hunMesh_ = hun ? hun->getComponent<MeshRenderComp>() : nullptr;
  poAnim_ = findAnimation(po);
  hunAnim_ = findAnimation(hun);
}

void PlayerMutationCubeMapCallback::beforeUpdate() {
  if (poMesh_ == nullptr || hunMesh_ == nullptr) findCharacters();
  const bool poActive = poMesh_ != nullptr && poMesh_->isActive();
  // When po is missing or inactive, hun counts as active even if its mesh is null.
  activeMesh_ = poActive ? poMesh_ : hunMesh_;
  activeAnim_ = poActive ? poAnim_ : hunAnim_;
  inactiveMesh_ = poActive ? hunMesh_ : poMesh_;
  inactiveAnim_ = poActive ? hunAnim_ : poAnim_;
}

void PlayerMutationCubeMapCallback::afterUpdate() {
  if (inactiveAnim_ != nullptr) {
    // Deactivation runs only on the transition from used to unused, not on every idle frame.
    if (useCount_ > 0)
      inactiveAnim_->activate();
    else if (previousUseCount_ > 0)
      inactiveAnim_->deactivate();
  }
  previousUseCount_ = useCount_;
  useCount_ = 0;
}

// Assigning a fresh instance, which the private constructor allows from inside the class, clears
// every pointer and count at once.
void PlayerMutationCubeMapCallback::reset() { *this = PlayerMutationCubeMapCallback(); }
