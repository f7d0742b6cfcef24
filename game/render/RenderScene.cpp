#include "game/render/RenderScene.h"

#include <algorithm>
#include <cfloat>

#include "game/core/Entity.h"
#include "game/render/ISkinnedBounds.h"
#include "game/render/MeshCompTraits.h"
#include "game/render/MeshRenderComp.h"

RenderScene::RenderScene() : stage1_(true) {}

RenderList* RenderScene::listForStage(int stage) {
  if (stage == 0) return &stage0_;
  if (stage == 1) return &stage1_;
  if (stage >= 2 && stage <= 6) return &layers_[stage - 2];
  return nullptr;
}

void RenderScene::addComponent(MeshRenderComp* comp) {
  if (comp->getOwner() == nullptr) return;
  componentsByEntity_[static_cast<int>(comp->getOwnerId())] = comp;
  const int stage = comp->getRenderStage();
  RenderList* list = listForStage(stage);
  if (list == nullptr) return;
  list->addComponent(comp);
  if (stage >= 1 && stage <= 3 && MeshCompTraits::castsDynamicShadow(*comp)) {
    comp->setCastsShadow(true);
    casters_.add(comp);
  }
}

void RenderScene::removeComponent(MeshRenderComp* comp) {
  if (comp->getOwner() != nullptr) componentsByEntity_.erase(static_cast<int>(comp->getOwnerId()));
  casters_.remove(comp);
  if (RenderList* list = listForStage(comp->getRenderStage())) list->removeComponent(comp);
}

void RenderScene::finalise() {
  stage1_.finalise();
  for (RenderList& l : layers_) l.finalise();
  stage0_.finalise();
  casters_.build();
}

void RenderScene::setFarProxyEnabled(bool enabled) {
  farProxyEnabled_ = enabled;
  stage1_.setFarProxyEnabled(enabled);
  for (RenderList& l : layers_) l.setFarProxyEnabled(enabled);
  stage0_.setFarProxyEnabled(enabled);
}

void RenderScene::drawStage1(const CameraComp* camera, int filter, RenderBackend& fx) {
  stage1_.prepare(camera);
  if (filter == 0 || filter == 2) stage1_.drawStatic(fx);
  if (filter == 1 || filter == 2) stage1_.drawSkinned(fx);
  stage1_.drawSkybox();
}

void RenderScene::drawLayer(int i, const CameraComp* camera, int filter, RenderBackend& fx) {
  if (countLayer(i) <= 0) return;
  RenderList& l = layers_[i];
  l.prepare(camera);
  if (filter == 0 || filter == 2) l.drawStatic(fx);
  if (filter == 1 || filter == 2) l.drawSkinned(fx);
}

int RenderScene::countLayer(int i) const { return layers_[i].countComponents(); }

bool RenderScene::addDrawnLayerBounds(int i, int filter, AABB& box) const {
  // drawLayer leaves the visible lists of an empty layer as they were.
  if (countLayer(i) <= 0) return false;
  bool any = false;
  auto grow = [&box, &any](const RenderItemPool& items, bool skinned) {
    for (size_t k = 0; k < items.size(); ++k) {
      const CullRecord* r = items[k].record;
      any = true;
      // A skinned mesh's box is its file's, before the bones move (and often turn) it: its
      // animation bounds the posed mesh instead.
      if (skinned && items[k].posedBounds != nullptr && items[k].posedBounds->growBySkinnedBounds(box)) continue;
      if (skinned || r == nullptr || r->worldBox.isEmpty()) {
        // Nothing to bound it by: the layer may have drawn anywhere.
        box.setMinMax(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
        continue;
      }
      const Vector3 lo(std::min(box.min.x, r->worldBox.min.x), std::min(box.min.y, r->worldBox.min.y),
                       std::min(box.min.z, r->worldBox.min.z));
      const Vector3 hi(std::max(box.max.x, r->worldBox.max.x), std::max(box.max.y, r->worldBox.max.y),
                       std::max(box.max.z, r->worldBox.max.z));
      box.setMinMax(lo, hi);
    }
  };
  const RenderList& l = layers_[i];
  if (filter == 0 || filter == 2) grow(l.getVisibleStatic(), false);
  if (filter == 1 || filter == 2) grow(l.getVisibleSkinned(), true);
  return any;
}

void RenderScene::sortStaticItems() {
  stage1_.sortStaticItems();
  for (RenderList& l : layers_) l.sortStaticItems();
  stage0_.sortStaticItems();
}

void RenderScene::sortSkinnedItems() {
  stage1_.sortSkinnedItems();
  for (RenderList& l : layers_) l.sortSkinnedItems();
  stage0_.sortSkinnedItems();
}

void RenderScene::refreshItemTechniques() {
  stage1_.refreshItemTechniques();
  for (RenderList& l : layers_) l.refreshItemTechniques();
  stage0_.refreshItemTechniques();
}
