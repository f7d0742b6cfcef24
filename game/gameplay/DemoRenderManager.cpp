/*
 * Forwards po's look requests to her InvisibilityController. Each call does nothing when no entity
 * is tagged "po" or that entity has no such controller. A requested render-list sort runs at most
 * once per update, however many requests came in.
 */
#include "game/gameplay/DemoRenderManager.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/gameplay/InvisibilityController.h"
#include "game/render/RenderManager.h"

InvisibilityController* DemoRenderManager::poLook() {
  Entity* po = EntityManager::get().getEntityByTag("po");
  return po != nullptr ? po->findComponent<InvisibilityController>() : nullptr;
}

void DemoRenderManager::startPoInvisibility(float fadeDuration) {
  if (InvisibilityController* look = poLook()) look->startInvisibility(fadeDuration);
}

void DemoRenderManager::endPoInvisibility(float fadeDuration) {
  if (InvisibilityController* look = poLook()) look->endInvisibility(fadeDuration);
}

void DemoRenderManager::setPoNeckBallsActive(float time) {
  if (InvisibilityController* look = poLook()) look->fadeNeckBalls(time);
}

void DemoRenderManager::resetPoNeckBalls() {
  if (InvisibilityController* look = poLook()) look->deactivateNeckBalls();
}

void DemoRenderManager::update() {
  if (!sortRequested_) return;
  // Cleared first, so a request made during the sort waits for the next update.
  sortRequested_ = false;
  // A platform that shows again joins the drawing order of its layer's items.
  RenderManager& rm = RenderManager::get();
  rm.sortStaticItems();
  rm.sortSkinnedItems();
}
