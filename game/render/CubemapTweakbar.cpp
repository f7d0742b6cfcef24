/*
 * Each update copies the manager's list into a static vector and drops a selection that is no
 * longer in it. It then picks an anchor entity near the selected cube map's capture point. Finally
 * it writes the tool's position (anchored and nudged when snapping), its name, fresh bounds and a
 * fresh projection to the cube map's owner.
 */
#include "game/render/CubemapTweakbar.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"

std::vector<CubeMap*>& CubemapTweakbar::cubeMapList() {
  static std::vector<CubeMap*> list;
  return list;
}

CubemapTweakbar::CubemapTweakbar() {
  // Sized once so the per-frame refills do not allocate.
  cubeMapList().reserve(64);
  nearby_.reserve(64);
}

void CubemapTweakbar::select(CubeMap* cubeMap) {
  selectedCubeMap = cubeMap;
  selectedOwnerId = cubeMap && cubeMap->getOwner() ? cubeMap->getOwner()->getId() : 0;
  anchorId = 0;
  nudge = Vector3(0, 0, 0);
}

TransformComp* CubemapTweakbar::getAnchor() const {
  const Entity* e = anchorId ? EntityManager::get().getEntityById(anchorId) : nullptr;
  return e ? e->getTransform() : nullptr;
}

bool CubemapTweakbar::selectionStillRegistered() const {
  for (const CubeMap* cm : cubeMapList())
    if (cm == selectedCubeMap) return cm->getOwner() != nullptr && cm->getOwner()->getId() == selectedOwnerId;
  return false;
}

void CubemapTweakbar::findAnchor(const Entity* own, const Vector3& capture) {
  nearby_.clear();
  EntityManager::get().getEntitiesInRadius(nearby_, capture, kAnchorRadius);
  const Entity* best = nullptr;
  float bestDistance = 0.0f;
  for (const Entity* e : nearby_) {
    // The cube map's own entity, other cube map holders and entities without a transform never
    // become anchors.
    if (e == own || e->findComponent<CubeMap>() != nullptr || e->getTransform() == nullptr) continue;
    // The nearest is chosen by Manhattan distance, and a tie keeps the first found.
    const float d = vec3ManhattanDistance(e->getPosition(), capture);
    if (best == nullptr || d < bestDistance) best = e, bestDistance = d;
  }
  if (best == nullptr || best->getId() == anchorId) return;  // none qualifying keeps the previous anchor
  anchorId = best->getId();
  // A new anchor also clears the accumulated nudge.
  nudge = Vector3(0, 0, 0);  // nudges were along the old anchor's axes
}

void CubemapTweakbar::update() {
  cubeMapList().clear();
  CubeMapManager::get().getCubeMaps(cubeMapList());
  if (selectedCubeMap == nullptr) return;
  if (!selectionStillRegistered()) {  // its level went away
    select(nullptr);
    return;
  }
  Entity* own = selectedCubeMap->getOwner();
  findAnchor(own, selectedCubeMap->getCapturePosition());
  const TransformComp* anchor = getAnchor();
  // The kept anchor may have been destroyed since it was picked, so a missing entity also clears
  // the id and the nudge.
  if (anchor == nullptr) anchorId = 0, nudge = Vector3(0, 0, 0);
  if (anchor != nullptr && snapToAnchor) {
    // Nudges add up: a frontOffset of 0.5 given on two frames makes nudge.x 1.0. The one-shot
    // fields are zeroed below so each is added once.
    nudge += Vector3(frontOffset, leftOffset, upOffset);
    position = anchor->getPosition() + anchor->getFront() * nudge.x + anchor->getLeft() * nudge.y +
               anchor->getUp() * nudge.z;
    upOffset = frontOffset = leftOffset = 0.0f;
  }
  // Without snapping, the position field is applied as set.
  if (TransformComp* t = own->getTransform()) t->setPosition(position);
  own->setName(name);
  selectedCubeMap->updateBounds();
  selectedCubeMap->updateProjection();
}
