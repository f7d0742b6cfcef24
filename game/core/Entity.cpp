#include "game/core/Entity.h"

#include <atomic>

namespace {
// Starts one below zero so the first entity of the process gets id 0; never
// reset, so ids stay unique across level reloads.
std::atomic<unsigned> lastEntityId{~0u};
}  // namespace

Entity::Entity() {
  id_ = ++lastEntityId;
  name_ = "name_" + std::to_string(id_);
  transform_ = new TransformComp();
  addComponent<TransformComp>(transform_);
}

Entity::Entity(const Vector3& position, const D3DXQUATERNION& rotation) : Entity() {
  transform_->setWorldPositionAndRotation(position, rotation);
}

Entity::~Entity() {
  // From the last position down, each step removes the first component of the
  // type found there; the transform (first in the list) goes last, so other
  // components can still reach it while they are destroyed.
  while (!components_.empty()) {
    const std::string typeName = components_.back()->getTypeName();
    removeComponent(typeName);
  }
  transform_ = nullptr;
}

bool Entity::addComponent(const std::string& typeName, Component* component) {
  if (component == nullptr) return false;
  int count = 0;
  for (const Component* c : components_)
    if (c->getTypeName() == typeName) ++count;
  if (count >= component->maxInstances()) return false;
  component->setOwner(this);
  component->setTypeName(typeName);
  components_.push_back(component);
  componentsByType_[typeName] = component;
  if (initialised_) component->init();
  return true;
}

bool Entity::removeComponent(const std::string& typeName) {
  auto it = components_.begin();
  while (it != components_.end() && (*it)->getTypeName() != typeName) ++it;
  if (it == components_.end()) return false;
  Component* removed = *it;
  components_.erase(it);
  // The map must not forget the type while other instances of it remain
  // (ParticleGroupComp allows 99): it goes back to the last one attached.
  Component* last = nullptr;
  for (Component* c : components_)
    if (c->getTypeName() == typeName) last = c;
  if (last != nullptr)
    componentsByType_[typeName] = last;
  else
    componentsByType_.erase(typeName);
  if (removed == transform_) transform_ = nullptr;
  delete removed;
  return true;
}

Component* Entity::getComponent(const std::string& typeName) const {
  const auto it = componentsByType_.find(typeName);
  return it == componentsByType_.end() ? nullptr : it->second;
}

bool Entity::hasComponent(const std::string& typeName) const {
  return componentsByType_.find(typeName) != componentsByType_.end();
}

void Entity::init() {
  initialised_ = true;
  // Components attached by an init below get their init from addComponent
  // already; the count taken here keeps them from getting a second one.
  const size_t count = components_.size();
  for (size_t i = 0; i < count && i < components_.size(); ++i) components_[i]->init();
}

void Entity::enable() {
  enabled_ = true;
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->activate();
}

void Entity::disable() {
  enabled_ = false;
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->deactivate();
}

void Entity::markForRemoval() {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->markForRemoval();
}

void Entity::onSceneLoaded() {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->onSceneLoaded();
}

void Entity::onSceneReset() {
  enabled_ = false;
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->onSceneReset();
}

void Entity::sendEvent(Event& event) {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->receiveEvent(event);
}

void Entity::follow(const std::string& tag) {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->follow(tag);
}

void Entity::cancelFollow(const std::string& tag) {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->cancelFollow(tag);
}

void Entity::setPosition(const Vector3& position) { transform_->setPosition(position); }

Vector3 Entity::getPosition() const { return transform_->getPosition(); }

void Entity::setParent(Entity* parent) {
  if (parent != nullptr) transform_->setParent(parent->getTransform());
}

void Entity::disableTransformInheritance() { transform_->setInherit(false); }

Entity* Entity::getParentEntity() const {
  if (transform_ == nullptr) return nullptr;
  const TransformComp* parent = transform_->getParent();
  return parent == nullptr ? nullptr : parent->getOwner();
}
