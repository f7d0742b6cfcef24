#include "game/effects/DemoRenderManager.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/effects/EnemyRenderController.h"
#include "game/effects/InvisibilityController.h"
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

EnemyRenderController* DemoRenderManager::enemyLook(const std::string& entityName) {
  Entity* enemy = EntityManager::get().getEntityByName(entityName);
  return enemy != nullptr ? enemy->findComponent<EnemyRenderController>() : nullptr;
}

void DemoRenderManager::fadeInEnemy(const std::string& entityName, float time) {
  if (EnemyRenderController* look = enemyLook(entityName)) look->fadeIn(time);
}

void DemoRenderManager::fadeOutEnemy(const std::string& entityName, float time) {
  if (EnemyRenderController* look = enemyLook(entityName)) look->fadeOut(time);
}

void DemoRenderManager::setEnemyMode(const std::string& entityName, bool on) {
  EnemyRenderController* look = enemyLook(entityName);
  if (look == nullptr) return;
  if (on)
    look->enterMode();
  else
    look->leaveMode();
}

void DemoRenderManager::update() {
  if (!sortRequested_) return;
  sortRequested_ = false;
  // A platform that shows again joins the drawing order of its layer's items.
  RenderManager& rm = RenderManager::get();
  rm.sortStaticItems();
  rm.sortSkinnedItems();
}
