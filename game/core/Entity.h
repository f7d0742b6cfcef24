#pragma once
// A named, tagged container of components that always owns a TransformComp.
// Components are keyed by type name (see ComponentTypeName); the typed
// templates below are the way game code attaches and finds them.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/core/Component.h"
#include "game/core/ComponentTypeName.h"
#include "game/core/TransformComp.h"
#include "game/core/Vector3.h"

class Entity {
 public:
  /// Takes the next process-wide id, names itself "name_<id>" and attaches its TransformComp.
  Entity();
  /// The same, then places the transform at the world position and rotation.
  Entity(const Vector3& position, const D3DXQUATERNION& rotation);
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  /// Deletes every component.
  virtual ~Entity();

  /// Attaches the component under the type name; false (and the caller keeps it) when the type's instance limit is reached.
  bool addComponent(const std::string& typeName, Component* component);
  /// Deletes the first component with the type name; false when there is none.
  bool removeComponent(const std::string& typeName);
  /// The component most recently attached under the type name, or null.
  Component* getComponent(const std::string& typeName) const;
  /// Whether a component is attached under the type name.
  bool hasComponent(const std::string& typeName) const;

  /// Writes the type name of T into out.
  template <class T>
  static void componentTypeName(std::string& out) { out = ComponentTypeName::of<T>(); }
  /// Attaches the component under the type name of T; false (caller keeps it) when refused.
  template <class T>
  bool addComponent(T* component) { return addComponent(ComponentTypeName::of<T>(), component); }
  /// The component attached under the type name of T, or null.
  template <class T>
  T* getComponent() const { return static_cast<T*>(getComponent(ComponentTypeName::of<T>())); }
  /// Whether a component is attached under the type name of T.
  template <class T>
  bool hasComponent() const { return hasComponent(ComponentTypeName::of<T>()); }
  /// Deletes the first component attached under the type name of T; false when there is none.
  template <class T>
  bool removeComponent() { return removeComponent(ComponentTypeName::of<T>()); }
  /// The first component, in attachment order, that is a T or derives from T; null when none.
  template <class T>
  T* findComponent() const {
    for (Component* c : components_)
      if (T* match = dynamic_cast<T*>(c)) return match;
    return nullptr;
  }
  /// findComponent<T> on this entity, then on each transform ancestor's entity in turn.
  template <class T>
  T* findComponentInAncestors() const {
    for (const Entity* e = this; e != nullptr; e = e->getParentEntity())
      if (T* match = e->findComponent<T>()) return match;
    return nullptr;
  }

  /// Marks the entity initialised, then runs every component's init in list order.
  void init();
  /// Sets the enabled flag and activates every component (carries down the transform hierarchy).
  void enable();
  /// Clears the enabled flag and deactivates every component (carries down the transform hierarchy).
  void disable();
  /// Marks every component for removal.
  void markForRemoval();
  /// Tells every component that the level has loaded.
  void onSceneLoaded();
  /// Disables the entity and lets every component reset.
  void onSceneReset();
  /// Passes the event to every component's own dispatcher, in list order.
  void sendEvent(Event& event);
  /// Asks every component to follow the entity with the tag.
  void follow(const std::string& tag);
  /// Asks every component to stop following the entity with the tag.
  void cancelFollow(const std::string& tag);

  /// The entity's transform.
  TransformComp* getTransform() const { return transform_; }
  /// Sets the local position.
  void setPosition(const Vector3& position);
  /// A copy of the position (world position when parented).
  Vector3 getPosition() const;
  /// Puts this entity under the other entity in the transform hierarchy, keeping its world pose.
  void setParent(Entity* parent);
  /// Stops the parent's changes from reaching this entity's transform.
  void disableTransformInheritance();
  /// The owner of the transform's parent, or null.
  Entity* getParentEntity() const;

  /// Unique id, counted from 0 over the whole process.
  unsigned getId() const { return id_; }
  /// The name ("name_<id>" until set).
  const std::string& getName() const { return name_; }
  /// Renames the entity.
  void setName(const std::string& name) { name_ = name; }
  /// The tag (empty until set).
  const std::string& getTag() const { return tag_; }
  /// Sets the tag.
  void setTag(const std::string& tag) { tag_ = tag; }
  /// The enabled flag.
  bool isEnabled() const { return enabled_; }
  /// Whether init has run.
  bool isInitialised() const { return initialised_; }
  /// 0, or 1 once the entity manager has begun removing it.
  int getRemovalMark() const { return removalMark_; }
  /// Sets the removal mark; done by the entity manager.
  void setRemovalMark(int mark) { removalMark_ = mark; }
  /// The components in attachment order.
  const std::vector<Component*>& getComponents() const { return components_; }

 private:
  std::vector<Component*> components_;
  std::unordered_map<std::string, Component*> componentsByType_;
  std::string name_;
  bool enabled_ = true;
  int removalMark_ = 0;
  TransformComp* transform_ = nullptr;
  unsigned id_ = 0;
  std::string tag_;
  bool initialised_ = false;
};
