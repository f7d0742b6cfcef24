/*
 * Keeps a list's mesh components in skybox, static and skinned slots, and finalise turns each
 * static or skinned component into one shared culling record and one item per material. Each
 * frame, prepare culls the records against the camera and copies the items whose record carries
 * the latest stamp into sorted visible lists. drawStatic and drawSkinned then walk those lists and
 * change material, mesh, group and technique only when they differ from the previous item.
 * Components must be added before finalise, and prepare must run before the draws in each frame.
 */
#include "game/render/RenderList.h"

#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/render/ISkinnedBounds.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshCompTraits.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"

// Every pool starts with spare items, so the first frames after a load append without growing.
RenderList::RenderList(bool instancingEnabled)
    : staticComponents_(1024),
      staticItems_(1024),
      visibleStatic_(1024),
      skinnedComponents_(512),
      skinnedItems_(512),
      visibleSkinned_(512),
      instancingEnabled_(instancingEnabled) {}

void RenderList::addComponent(MeshRenderComp* comp) {
  // Only one skybox is kept, and a later skybox component replaces the earlier one; the skybox
  // gets no items and no culling record.
  if (MeshCompTraits::isSkybox(*comp))
    skybox_ = comp;
  else if (MeshCompTraits::isSkinned(*comp))
    skinnedComponents_.append(comp);
  else
    staticComponents_.append(comp);
}

void RenderList::removeComponent(MeshRenderComp* comp) {
  if (skybox_ == comp) skybox_ = nullptr;
  // The skinned test must give the same answer as when the component was added, or the wrong pool
  // is searched and the call returns early.
  const bool skinned = MeshCompTraits::isSkinned(*comp);
  MeshCompPool& pool = skinned ? skinnedComponents_ : staticComponents_;
  RenderItemPool& store = skinned ? skinnedItems_ : staticItems_;
  // An unregistered component, such as the skybox, stops here with the stores untouched.
  if (!pool.remove(comp)) return;
  // All items of a component share one record: release it once.
  for (size_t i = 0; i < store.size(); ++i) {
    if (store[i].component == comp) {
      cullIndex_.remove(store[i].record);
      break;
    }
  }
  store.removeComponent(comp);
  // The visible lists may still hold the items until the next prepare.
  visibleStatic_.removeComponent(comp);
  visibleSkinned_.removeComponent(comp);
  store.sort();
}

void RenderList::makeItems(MeshRenderComp* comp, RenderItemPool& store) {
  Entity* owner = comp->getOwner();
  Mesh* mesh = comp->getMesh();
  // A component without owner or mesh gets no record and no items, so it is never culled or drawn.
  if (owner == nullptr || mesh == nullptr) return;
  CullRecord* record = new CullRecord;
  record->owner = owner;
  record->localBox = mesh->getBounds();
  record->dynamic = MeshCompTraits::isDynamic(*comp);
  // The world box is computed once here from the owner's matrix at build time.
  record->localBox.transform(owner->getTransform()->getMatrix(), record->worldBox);
  cullIndex_.add(record);
  RenderItem item;
  item.ownerId = static_cast<int>(owner->getId());
  item.mesh = mesh;
  item.technique = comp->getTechnique();
  item.preRender = comp->getPreRenderComponent();
  item.transform = owner->getTransform();
  item.animation = MeshCompTraits::animationOf(*comp);
  // posedBounds is null when there is no animation component or when it does not implement
  // ISkinnedBounds.
  item.posedBounds = dynamic_cast<const ISkinnedBounds*>(item.animation);
  item.component = comp;
  item.record = record;
  // One copy per material, with group equal to the material index; a component with no materials
  // still gets a record but no items.
  for (int i = 0; i < comp->getMaterialCount(); ++i) {
    item.group = i;
    item.material = comp->getMaterial(i);
    store.append(item);
  }
}

// Items are appended to whatever the stores already hold, and every component gets a new record on
// each call.
void RenderList::finalise() {
  for (size_t i = 0; i < staticComponents_.size(); ++i) makeItems(staticComponents_[i], staticItems_);
  for (size_t i = 0; i < skinnedComponents_.size(); ++i) makeItems(skinnedComponents_[i], skinnedItems_);
  skinnedItems_.sort();
  staticItems_.sort();
  // The index is built only after every record has been added.
  cullIndex_.build();
}

namespace {
// One flag shared by every RenderList, not per instance.
bool g_drawAll = false;
}

void RenderList::setDrawAll(bool on) { g_drawAll = on; }
bool RenderList::drawsAll() { return g_drawAll; }

void RenderList::gatherVisible(const RenderItemPool& store, RenderItemPool& visible) const {
  visible.clear();
  for (size_t i = 0; i < store.size(); ++i) {
    const RenderItem& it = store[i];
    // All items of a component share one record, so they enter or leave the visible list together;
    // inactive components are left out even while drawing all.
    if ((g_drawAll || it.record->stamp == visibleStamp_) && it.component->isActive()) visible.append(it);
  }
  visible.sort();
}

void RenderList::prepare(const CameraComp* camera) {
  visibleStatic_.clear();
  visibleSkinned_.clear();
  // With no components or no camera the visible lists stay empty and the stamp is not advanced.
  if (countComponents() == 0 || camera == nullptr) return;
  visibleStamp_ = cullIndex_.cull(camera->frustum);
  gatherVisible(staticItems_, visibleStatic_);
  gatherVisible(skinnedItems_, visibleSkinned_);
  if (!farProxyEnabled_) return;
  const Vector3& eye = camera->getPosition();
  for (size_t i = 0; i < visibleStatic_.size(); ++i) {
    RenderItem& it = visibleStatic_[i];
    const Vector3& p = it.transform->getPosition();
    // Example: eye at (0, 0, 0) and item at (100, 50, 30) gives |100| + |30| = 130 > 120, so the
    // item is far, since height is ignored. Skinned items and disabled proxies keep far false.
    it.far = std::fabs(p.x - eye.x) + std::fabs(p.z - eye.z) > kFarDistance;
  }
}

bool RenderList::skipOwner(int ownerId) const {
  const RenderManager& rm = RenderManager::get();
  // Skips the owner when the manager excludes it or it fails the manager's only-entity filter.
  return rm.isExcluded(ownerId) || !rm.passesOnlyEntity(ownerId);
}

void RenderList::drawStatic(RenderBackend& fx) {
  if (visibleStatic_.empty()) return;
  // Vegetation items are moved into instance batches and out of the visible list; the swap removal
  // leaves the remaining items out of sorted order.
  if (instancingEnabled_) {
    instances_.clear();
    for (size_t i = 0; i < visibleStatic_.size();) {
      const RenderItem& it = visibleStatic_[i];
      if (!it.component->isVegetation()) {
        ++i;
        continue;
      }
      const MeshRenderComp* c = it.component;
      // Batches are keyed by mesh, the component's first material (null when it has none) and
      // technique.
      instances_.add(it.mesh, c->getMaterialCount() > 0 ? c->getMaterial(0) : nullptr, c->getTechnique(),
                     it.transform->getMatrix());
      visibleStatic_.swapRemove(i);  // the moved-in item is examined at the same place
    }
    instances_.draw(fx);
    // Nothing is left when every visible item was vegetation.
    if (visibleStatic_.empty()) return;
  }

  // State is primed from the first item, so the loop only issues changes; the first item's mesh is
  // non-null because makeItems skips meshless components.
  const RenderItem& first = visibleStatic_[0];
  const Material* material = first.material;
  const Mesh* mesh = first.mesh;
  int group = first.group;
  const char* technique = first.technique;
  if (material != nullptr) material->apply(nullptr, fx);
  fx.setTechnique(technique);
  mesh->bind(group, fx);

  const size_t n = visibleStatic_.size();
  for (size_t i = 0; i < n; ++i) {
    const RenderItem& it = visibleStatic_[i];
    if (skipOwner(it.ownerId)) continue;
    // The cap counts list positions, skipped owners included, so nothing at index 9999 or beyond
    // is drawn.
    if (i >= kMaxDrawnItems) break;
    // Materials count as the same state when their ids match, even when they are different
    // objects; apply receives the previously applied material.
    if (it.material != nullptr && (material == nullptr || it.material->getId() != material->getId())) {
      it.material->apply(material, fx);
      material = it.material;
    }
    // A new mesh is bound together with its group, while the same mesh only rebinds when the group
    // changes.
    if (it.mesh != mesh) {
      mesh = it.mesh;
      group = it.group;
      mesh->bind(group, fx);
    } else if (it.group != group) {
      group = it.group;
      mesh->bind(group, fx);
    }
    const bool proxy = farProxyEnabled_ && it.far;
    // Drawing all, a far item also draws with its own technique first, for a later frame that
    // sees it near; the proxy then draws over it at the same depth, so the image is the same.
    for (int round = proxy && g_drawAll ? 0 : 1; round < 2; ++round) {
      const char* wanted = proxy && round == 1 ? MeshRenderComp::kTechGBufferDummy : it.technique;
      // Techniques are compared by address, the same key the sort uses.
      if (wanted != technique) {
        fx.setTechnique(wanted);
        technique = wanted;
      }
      if (it.preRender != nullptr) it.preRender->preRender();
      fx.setWorld(it.transform->getMatrix());
      fx.commit();
      // The backend that draws nothing reports 0 passes, so the loop body never runs without a
      // real backend.
      const int passes = fx.beginTechnique();
      for (int p = 0; p < passes; ++p) {
        fx.beginPass(p);
        mesh->drawBoundGroup(group, fx);
        fx.endPass();
      }
      fx.endTechnique();
    }
  }
}

void RenderList::drawSkinned(RenderBackend& fx) {
  if (visibleSkinned_.empty()) return;
  // Material and technique start null, so the first drawn item always applies both.
  const Material* material = nullptr;
  const char* technique = nullptr;
  const size_t n = visibleSkinned_.size();
  for (size_t i = 0; i < n; ++i) {
    const RenderItem& it = visibleSkinned_[i];
    if (skipOwner(it.ownerId)) continue;
    if (i >= kMaxDrawnItems) break;
    if (it.material != nullptr && (material == nullptr || it.material->getId() != material->getId())) {
      it.material->apply(material, fx);
      material = it.material;
    }
    fx.setWorld(it.transform->getMatrix());
    if (it.technique != technique) {
      fx.setTechnique(it.technique);
      technique = it.technique;
    }
    if (it.preRender != nullptr) it.preRender->preRender();
    fx.commit();
    const int passes = fx.beginTechnique();
    for (int p = 0; p < passes; ++p) {
      fx.beginPass(p);
      // Skinned items are drawn by their animation component in each pass, with no mesh bind; an
      // item without animation runs the passes with nothing drawn.
      if (it.animation != nullptr) it.animation->render();
      fx.endPass();
    }
    fx.endTechnique();
  }
}

void RenderList::drawSkybox() {
  // Drawn only while the render manager's skybox switch is on.
  if (skybox_ != nullptr && RenderManager::get().getRenderSkybox()) skybox_->render();
}

void RenderList::refreshItemTechniques() {
  RenderItemPool* stores[] = {&staticItems_, &skinnedItems_};
  for (RenderItemPool* store : stores) {
    for (size_t i = 0; i < store->size(); ++i) {
      RenderItem& it = (*store)[i];
      // Techniques may now differ from the store's sort order until sortStaticItems or
      // sortSkinnedItems runs.
      it.technique = it.component->getTechnique();
      it.preRender = it.component->getPreRenderComponent();
    }
  }
}
