/*
 * Keeps the level's entities in one vector and removes them in stages: removeEntity only queues,
 * the first update after that marks the components, the next update moves the entity to a removed
 * list, and clear deletes both lists. Look-ups are linear scans in registration order, and the
 * radius queries measure Manhattan distance from each transform's position. boot routes the
 * scene_loaded and scene_reset events to loops over every registered entity.
 */
#include "game/core/EntityManager.h"

#include <algorithm>

#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventMonitor.h"
#include "game/core/EventNames.h"

namespace {
// Reserved in the constructor and again after clear, so registering up to this many entities does
// not reallocate the vector.
constexpr size_t kReservedEntities = 4096;
}

EntityManager& EntityManager::get() {
  // Built first so it is destroyed last: components deleted with the entities
  // at exit may still unsubscribe from the level's bus.
  static EventDispatcher& bus = EventDispatcher::get();
  (void)bus;
  static EntityManager* const instance = new EntityManager;  // never destroyed: see Singleton.h
  return *instance;
}

EntityManager::EntityManager() {
  entities_.reserve(kReservedEntities);
  removalQueue_.reserve(64);
}

EntityManager::~EntityManager() { clear(); }

void EntityManager::addEntity(Entity* entity) {
  if (entity != nullptr) entities_.push_back(entity);
}

bool EntityManager::removeEntity(Entity* entity) {
  if (entity == nullptr) return false;
  // A repeated request is refused, so each entity is marked once and leaves the registry once.
  if (std::find(removalQueue_.begin(), removalQueue_.end(), entity) != removalQueue_.end()) return false;
  removalQueue_.push_back(entity);
  return true;
}

void EntityManager::update() {
  size_t i = 0;
  // i advances only past entities marked in this pass; erasing an entry leaves i on the entry that
  // followed it.
  while (i < removalQueue_.size()) {
    Entity* entity = removalQueue_[i];
    if (entity->getRemovalMark() == 0) {
      // First frame: the components learn they are leaving; the entity stays findable.
      entity->setRemovalMark(1);
      entity->markForRemoval();
      ++i;
      continue;
    }
    // Second pass for this entity: for example, an entity queued before update call 1 is marked in
    // call 1 and leaves the registry in call 2.
    const auto it = std::find(entities_.begin(), entities_.end(), entity);
    // Only a registered entity is ours to keep; one never added stays its creator's.
    if (it != entities_.end()) {
      entities_.erase(it);
      removed_.push_back(entity);
    }
    removalQueue_.erase(removalQueue_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void EntityManager::boot() {
  EventDispatcher& dispatcher = EventDispatcher::get();
  const ListenerKey key = listenerKey(this);
  dispatcher.subscribe(EventNames::SCENE_LOADED, [this](Event& e) { onSceneLoaded(e); }, key);
  dispatcher.subscribe(EventNames::SCENE_RESET, [this](Event& e) { onSceneReset(e); }, key);
}

void EntityManager::clear() {
  // Swap out first: a component's destructor that looks something up must not
  // see half-deleted entities.
  std::vector<Entity*> doomed;
  doomed.swap(entities_);
  // Reserved again because the swap handed the old capacity to doomed.
  entities_.reserve(kReservedEntities);
  for (Entity* entity : doomed) delete entity;
  doomed.clear();
  // The same swap for entities that already left the registry; this is the only place they are
  // deleted.
  doomed.swap(removed_);
  for (Entity* entity : doomed) delete entity;
  // Dropping the queue keeps the next update from touching entities deleted above.
  removalQueue_.clear();
  // Nothing may point into the level that was just deleted.
  player_ = nullptr;
  playerTransform_ = nullptr;
}

void EntityManager::findPlayer() {
  player_ = getEntityByTag("player");
  if (player_ != nullptr) playerTransform_ = player_->getTransform();
  // The loop rereads the size, so entities registered by an init are initialised in the same call;
  // the isInitialised check stops any entity from getting a second init.
  for (size_t i = 0; i < entities_.size(); ++i)
    if (!entities_[i]->isInitialised()) entities_[i]->init();
}

Entity* EntityManager::getEntityById(unsigned id) const {
  for (Entity* e : entities_)
    if (e->getId() == id) return e;
  return nullptr;
}

Entity* EntityManager::getEntityByName(const std::string& name) const {
  for (Entity* e : entities_)
    if (e->getName() == name) return e;
  return nullptr;
}

Entity* EntityManager::getEntityByTag(const std::string& tag) const {
  for (Entity* e : entities_)
    if (e->getTag() == tag) return e;
  return nullptr;
}

void EntityManager::getEntitiesByName(std::vector<Entity*>& out, const std::string& text, bool partial) const {
  for (Entity* e : entities_) {
    const std::string& name = e->getName();
    // With partial set, an empty text matches every name, because find of an empty string returns
    // 0.
    if (name == text || (partial && name.find(text) != std::string::npos)) out.push_back(e);
  }
}

void EntityManager::getEntitiesByTag(std::vector<Entity*>& out, const std::string& tag) const {
  for (Entity* e : entities_)
    if (e->getTag() == tag) out.push_back(e);
}

std::vector<Entity*> EntityManager::getActiveEntitiesByTag(const std::string& tag) const {
  std::vector<Entity*> out;
  for (Entity* e : entities_)
    if (e->isEnabled() && e->getTag() == tag) out.push_back(e);
  return out;
}

void EntityManager::getEntitiesByTagInRadius(std::vector<Entity*>& out, const std::string& tag, const Vector3& point,
                                             float radius) const {
  for (Entity* e : entities_) {
    if (!e->isEnabled() || e->getTag() != tag) continue;
    // Manhattan distance sums the axis differences: a point 3 along x and 4 along z is 7 away, so
    // a radius of 5 leaves it out.
    if (vec3ManhattanDistance(e->getTransform()->getPosition(), point) <= radius) out.push_back(e);
  }
}

void EntityManager::getEntitiesInRadius(std::vector<Entity*>& out, const Vector3& point, float radius) const {
  // Unlike the tagged query, this includes disabled entities.
  for (Entity* e : entities_)
    if (vec3ManhattanDistance(e->getTransform()->getPosition(), point) <= radius) out.push_back(e);
}

EventMonitor* EntityManager::createEventMonitor(bool initialise) {
  Entity* entity = new Entity();
  EventMonitor* monitor = new EventMonitor();
  entity->addComponent<EventMonitor>(monitor);
  addEntity(entity);
  // Without initialise, the entity waits for the next findPlayer, which initialises every entity
  // not yet initialised.
  if (initialise) entity->init();
  return monitor;
}

void EntityManager::onSceneLoaded(Event&) {
  // The indexed loop rereads the size, so entities added by a handler are visited in the same
  // pass.
  for (size_t i = 0; i < entities_.size(); ++i) entities_[i]->onSceneLoaded();
}

void EntityManager::onSceneReset(Event&) {
  for (size_t i = 0; i < entities_.size(); ++i) entities_[i]->onSceneReset();
}
