#include "game/render/ShadowCasterSet.h"

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/render/Mesh.h"
#include "game/render/MeshCompTraits.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

ShadowCasterSet::ShadowCasterSet() {
  skinnedCasters_.reserve(100);
  visibleSkinned_.reserve(100);
  rigidCasters_.reserve(600);
  visibleRigid_.reserve(600);
}

void ShadowCasterSet::add(MeshRenderComp* comp) {
  if (MeshCompTraits::isSkybox(*comp) || comp->getOwner() == nullptr || comp->getMesh() == nullptr) return;
  ShadowCaster caster;
  caster.component = comp;
  caster.localBox = comp->getMesh()->getBounds();
  caster.transform = comp->getTransform();
  caster.mesh = comp->getMesh();
  caster.animation = MeshCompTraits::animationOf(*comp);
  if (MeshCompTraits::isSkinned(*comp)) {
    skinnedCasters_.push_back(caster);
    return;
  }
  CullRecord* record = new CullRecord;
  record->owner = comp->getOwner();
  record->localBox = caster.localBox;
  // Rigid casters are animated, so their boxes are re-tested every gather.
  record->dynamic = true;
  caster.localBox.transform(caster.transform->getMatrix(), record->worldBox);
  caster.record = record;
  // Growing the vector moves the casters, so the payload is the component, not the caster.
  record->payload = comp;
  rigidCasters_.push_back(caster);
  index_.add(record);
}

void ShadowCasterSet::remove(MeshRenderComp* comp) {
  std::vector<ShadowCaster>& casters = MeshCompTraits::isSkinned(*comp) ? skinnedCasters_ : rigidCasters_;
  for (size_t i = 0; i < casters.size(); ++i) {
    if (casters[i].component != comp) continue;
    if (casters[i].record != nullptr) index_.remove(casters[i].record);
    casters.erase(casters.begin() + static_cast<long>(i));
    // The visible lists point into the vector that just moved.
    visibleSkinned_.clear();
    visibleRigid_.clear();
    return;
  }
}

void ShadowCasterSet::gatherShadowCasters(const CameraComp* camera) {
  camera_ = camera;
  visibleSkinned_.clear();
  visibleRigid_.clear();
  if (camera == nullptr) return;
  AABB world;
  for (ShadowCaster& c : skinnedCasters_) {
    if (!c.component->isActive() || !c.component->getCastsShadow()) continue;
    c.localBox.transform(c.transform->getMatrix(), world);
    if (camera->isVisible(world)) visibleSkinned_.push_back(&c);
  }
  // Rigid casters: cull their own index with the split camera's planes.
  const int stamp = index_.cull(camera->frustum);
  for (ShadowCaster& c : rigidCasters_) {
    if (c.record->stamp != stamp || !c.component->isActive() || !c.component->getCastsShadow()) continue;
    visibleRigid_.push_back(&c);
  }
}

void ShadowCasterSet::drawSkinnedCasters() {
  RenderBackend& fx = RenderBackend::current();
  for (ShadowCaster* c : visibleSkinned_) {
    fx.setWorld(c->transform->getMatrix());
    // One draw per caster: the animation component draws every group of the skinned mesh itself.
    fx.commit();
    if (c->animation != nullptr) c->animation->render();
  }
}

void ShadowCasterSet::drawRigidCasters() {
  RenderBackend& fx = RenderBackend::current();
  for (ShadowCaster* c : visibleRigid_) {
    fx.setWorld(c->transform->getMatrix());
    for (int j = 0; j < c->component->getMaterialCount(); ++j) {
      fx.commit();
      c->mesh->renderGroup(j);
    }
  }
}
