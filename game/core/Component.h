#pragma once
// Base of every behaviour attached to an Entity: rendering, animation,
// physics, AI, sound and gameplay. The entity owns its components; managers
// that drive them drop the ones marked for removal at their next update.
#include <string>

#include "game/core/EventDispatcher.h"

class Entity;
class TransformComp;

class Component {
 public:
  /// Enabled, not marked, no owner, empty type name.
  Component();
  /// Copies owner, flags, type name and the dispatcher with its listeners (prototype copies).
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  /// Destroys the component's own dispatcher with it.
  virtual ~Component();

  /// The enabled flag.
  virtual bool isActive() const;
  /// Sets the enabled flag.
  virtual void activate();
  /// Clears the enabled flag.
  virtual void deactivate();
  /// Sets the removal mark (its entity is leaving the level).
  virtual void markForRemoval();
  /// The removal mark.
  virtual bool isMarkedForRemoval() const;
  /// The entity the component is attached to, or null.
  virtual Entity* getOwner() const;
  /// The topmost entity of the owner's transform hierarchy (the owner itself when it has no parent).
  virtual Entity* getRootEntity() const;
  /// Forgets the owner.
  virtual void clearOwner();
  /// Called once the entity is initialised (at once when attached to an initialised entity).
  virtual void init();
  /// Called when the level has finished loading.
  virtual void onSceneLoaded();
  /// Called when the level restarts.
  virtual void onSceneReset();
  /// Per-frame work before rendering.
  virtual void preRender();
  /// Per-frame update.
  virtual void update();
  /// Draws the component.
  virtual void render();
  /// Draws debug information.
  virtual void renderDebug();
  /// Per-frame work after every update.
  virtual void lateUpdate();
  /// How many components of this type one entity may hold.
  virtual int maxInstances() const;
  /// Starts following the entity with the tag.
  virtual void follow(const std::string& tag);
  /// Stops following the entity with the tag.
  virtual void cancelFollow(const std::string& tag);
  /// Sets the owner, only when none is set yet.
  virtual void setOwner(Entity* owner);

  /// The owner's id (an owner is required).
  unsigned getOwnerId() const;
  /// The owner's tag (an owner is required).
  const std::string& getOwnerTag() const;
  /// The owner's name (an owner is required).
  const std::string& getOwnerName() const;
  /// The owner's transform (an owner is required).
  TransformComp* getTransform() const;

  /// Subscribes to an event on the component's own dispatcher.
  void subscribe(const std::string& eventName, const EventCallback& callback, ListenerKey key);
  /// Unsubscribes the key from an event on the own dispatcher.
  void unsubscribe(const std::string& eventName, ListenerKey key);
  /// Dispatches the event on the own dispatcher (no script call).
  void receiveEvent(Event& event);
  /// Sends the event to every component of the owner.
  void sendEventToOwner(Event& event);

  /// The key the component was attached under ("TransformComp", "CameraComp", ...).
  const std::string& getTypeName() const { return typeName_; }
  /// Sets the key; done by Entity::addComponent.
  void setTypeName(const std::string& typeName) { typeName_ = typeName; }
  /// The component's own dispatcher.
  EventDispatcher& getDispatcher() { return dispatcher_; }

 protected:
  EventDispatcher dispatcher_;
  Entity* owner_ = nullptr;
  bool enabled_ = true;
  bool removalMark_ = false;
  std::string typeName_;
};
