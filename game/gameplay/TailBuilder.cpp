/*
 * Builds trail entities in a fixed order: beginEntity attaches a Tail and a TailController aimed
 * at it, and build names and tags the entity, sets the tail up and aims the controller.
 */
#include "game/gameplay/TailBuilder.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/particles/Tail.h"
#include "game/particles/TailController.h"
#include "game/particles/TailManager.h"

void TailBuilder::beginEntity(Entity* entity) {
  auto* tail = new Tail;
  entity->addComponent(tail);
  auto* controller = new TailController;
  controller->setTail(tail);
  entity->addComponent(controller);
}

Entity* TailBuilder::build(const std::string& tailName, const std::string& entityName, const std::string& boneName) {
  auto* entity = new Entity;
  entity->setName(tailName);
  entity->setTag(tailName);
  beginEntity(entity);
  // getComponent<Tail> finds the Tail that beginEntity attached. Setup and the controller's entity
  // and bone names all come before addEntity and init, which run last.
  TailManager::get().setupTail(entity->getComponent<Tail>(), tailName);
  TailController* controller = entity->getComponent<TailController>();
  controller->setEntityName(entityName);
  controller->setBoneName(boneName);
  EntityManager::get().addEntity(entity);
  entity->init();
  return entity;
}
