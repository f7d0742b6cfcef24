/*
 * Files each mesh component under its owner id and in one of seven render lists chosen by its
 * render stage, and adds the dynamic shadow casters of stages 1 to 3 to the caster set. The
 * per-scene operations (finalise, far proxy, sorting, technique refresh) fan out to stage 1, then
 * the five layers, then stage 0. Drawing prepares a list against the camera, then draws its static
 * and skinned items by the filter. The bounds queries read the visible lists that the last
 * drawLayer left, so they give current results only after a drawLayer with the same layer and
 * filter.
 */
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
  // Stages 2..6 map to layers_[0..4]; stage 4, for example, gives layers_[2].
  if (stage >= 2 && stage <= 6) return &layers_[stage - 2];
  return nullptr;
}

void RenderScene::addComponent(MeshRenderComp* comp) {
  // A component without an owner has no id to be filed under, so it is not registered anywhere.
  if (comp->getOwner() == nullptr) return;
  // The id is entered before the stage is checked, so a component whose stage has no list still
  // shows in the map. A second component with the same owner replaces the first here, but both
  // stay in their lists.
  componentsByEntity_[static_cast<int>(comp->getOwnerId())] = comp;
  const int stage = comp->getRenderStage();
  RenderList* list = listForStage(stage);
  if (list == nullptr) return;
  list->addComponent(comp);
  // Only stage 1 and the first two layers can cast; the component's own shadow flag is set to
  // match.
  if (stage >= 1 && stage <= 3 && MeshCompTraits::castsDynamicShadow(*comp)) {
    comp->setCastsShadow(true);
    casters_.add(comp);
  }
}

void RenderScene::removeComponent(MeshRenderComp* comp) {
  if (comp->getOwner() != nullptr) componentsByEntity_.erase(static_cast<int>(comp->getOwnerId()));
  casters_.remove(comp);
  // The list is found from the component's current stage, so the stage must still be the one it
  // was added with.
  if (RenderList* list = listForStage(comp->getRenderStage())) list->removeComponent(comp);
}

void RenderScene::finalise() {
  stage1_.finalise();
  for (RenderList& l : layers_) l.finalise();
  stage0_.finalise();
  // The casters are built after every list is finalised.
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
  // A filter other than 0, 1 or 2 draws no items, but the skybox below is still drawn.
  if (filter == 0 || filter == 2) stage1_.drawStatic(fx);
  if (filter == 1 || filter == 2) stage1_.drawSkinned(fx);
  stage1_.drawSkybox();
}

void RenderScene::drawLayer(int i, const CameraComp* camera, int filter, RenderBackend& fx) {
  // Neither countLayer nor the layers_ access checks i; it must be 0..4.
  if (countLayer(i) <= 0) return;
  RenderList& l = layers_[i];
  l.prepare(camera);
  if (filter == 0 || filter == 2) l.drawStatic(fx);
  if (filter == 1 || filter == 2) l.drawSkinned(fx);
}

int RenderScene::countLayer(int i) const { return layers_[i].countComponents(); }

bool RenderScene::addDrawnLayerBounds(int i, int filter, AABB& box) const {
  return visitDrawnLayerBoxes(
      i, filter,
      [](const AABB& b, void* user) {
        // The box is grown, not reset: its incoming min and max take part, so with min.x 0 and an
        // item min.x of -3, min.x becomes -3.
        AABB& all = *static_cast<AABB*>(user);
        all.setMinMax(Vector3(std::min(all.min.x, b.min.x), std::min(all.min.y, b.min.y), std::min(all.min.z, b.min.z)),
                      Vector3(std::max(all.max.x, b.max.x), std::max(all.max.y, b.max.y), std::max(all.max.z, b.max.z)));
      },
      &box);
}

bool RenderScene::visitDrawnLayerBoxes(int i, int filter, void (*visit)(const AABB& box, void* user),
                                       void* user) const {
  // drawLayer leaves the visible lists of an empty layer as they were.
  if (countLayer(i) <= 0) return false;
  bool any = false;
  auto each = [&](const RenderItemPool& items, bool skinned) {
    for (size_t k = 0; k < items.size(); ++k) {
      const RenderItem& it = items[k];
      const CullRecord* r = it.record;
      // Set for every item, including those skipped below as repeats, so one item is enough for a
      // true result.
      any = true;
      // A skinned mesh's box is its file's, before the bones move (and often turn) it: its
      // animation bounds the posed mesh instead. The items of one mesh share one box.
      if (k > 0 && items[k - 1].component == it.component) continue;
      AABB posed;
      // When the skinned bounds give nothing, the item falls through to the unbounded box below.
      if (skinned && it.posedBounds != nullptr && it.posedBounds->growBySkinnedBounds(posed)) {
        visit(posed, user);
      } else if (skinned || r == nullptr || r->worldBox.isEmpty()) {
        // Nothing to bound it by: the layer may have drawn anywhere.
        visit(AABB(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX)), user);
      } else {
        visit(r->worldBox, user);
      }
    }
  };
  const RenderList& l = layers_[i];
  if (filter == 0 || filter == 2) each(l.getVisibleStatic(), false);
  if (filter == 1 || filter == 2) each(l.getVisibleSkinned(), true);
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
