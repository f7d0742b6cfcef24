/*
 * Implements the base component's flags, owner links and event plumbing. Each component carries
 * its own dispatcher: subscribe, unsubscribe and receiveEvent act only on it, while
 * sendEventToOwner hands the event to the owning entity to spread. The owner-forwarding getters
 * and sendEventToOwner dereference owner_ without a check, so they need an attached component.
 */
#include "game/core/Component.h"

#include "game/core/Entity.h"
#include "game/core/TransformComp.h"

Component::Component() = default;

// The copy keeps the source's owner pointer, so setOwner on the copy changes nothing until
// clearOwner runs.
Component::Component(const Component& other)
    : dispatcher_(other.dispatcher_),
      owner_(other.owner_),
      enabled_(other.enabled_),
      removalMark_(other.removalMark_),
      typeName_(other.typeName_) {}

Component::~Component() = default;

bool Component::isActive() const { return enabled_; }
void Component::activate() { enabled_ = true; }
void Component::deactivate() { enabled_ = false; }
void Component::markForRemoval() { removalMark_ = true; }
bool Component::isMarkedForRemoval() const { return removalMark_; }
Entity* Component::getOwner() const { return owner_; }

Entity* Component::getRootEntity() const {
  Entity* entity = owner_;
  if (entity == nullptr) return nullptr;
  // The condition re-reads the parent of the entity just reached, so owner C under B under A
  // climbs C, B, A and returns A.
  for (Entity* parent = entity->getParentEntity(); parent != nullptr; parent = entity->getParentEntity())
    entity = parent;
  return entity;
}

void Component::clearOwner() { owner_ = nullptr; }
void Component::init() {}
void Component::onSceneLoaded() {}
void Component::onSceneReset() {}
void Component::preRender() {}
void Component::update() {}
void Component::render() {}
void Component::renderDebug() {}
void Component::lateUpdate() {}
int Component::maxInstances() const { return 1; }
void Component::follow(const std::string&) {}
void Component::cancelFollow(const std::string&) {}

void Component::setOwner(Entity* owner) {
  // First owner wins: a later call is ignored while one is set.
  if (owner_ == nullptr) owner_ = owner;
}

unsigned Component::getOwnerId() const { return owner_->getId(); }
const std::string& Component::getOwnerTag() const { return owner_->getTag(); }
const std::string& Component::getOwnerName() const { return owner_->getName(); }
TransformComp* Component::getTransform() const { return owner_->getTransform(); }

void Component::subscribe(const std::string& eventName, const EventCallback& callback, ListenerKey key) {
  dispatcher_.subscribe(eventName, callback, key);
}

void Component::unsubscribe(const std::string& eventName, ListenerKey key) { dispatcher_.unsubscribe(eventName, key); }

void Component::receiveEvent(Event& event) { dispatcher_.sendEvent(event); }

void Component::sendEventToOwner(Event& event) { owner_->sendEvent(event); }
