#pragma once
// The per-frame list of the components no other manager updates: level
// mechanics, camera controllers and a few sound and effect components. A
// component adds itself (as a rule in its init); the level calls update and,
// after the physics step, lateUpdate, and clears the list at unload. The
// manager owns none of them.
#include <vector>

#include "game/core/Singleton.h"

class Component;
class Event;

// Never destroyed: components deleted with the last entities at exit may still remove themselves.
class GameplayManager : public PersistentSingleton<GameplayManager> {
 public:
  /// Level boot: listens to "component_removed".
  void init();
  /// Appends the component unless it is listed already.
  void addComponent(Component* component);
  /// Erases the first entry of the component; nothing when it is not listed.
  void removeComponent(Component* component);
  /// One pass by position: marked components are erased (not updated), active ones updated;
  /// components appended during the pass are reached in it.
  void update();
  /// lateUpdate of every active component, in list order.
  void lateUpdate();
  /// Level unload: empties the list (the components are left alone).
  void clear();

  /// The listed components in order.
  const std::vector<Component*>& getComponents() const { return components_; }

 private:
  void onComponentRemoved(Event& event);

  std::vector<Component*> components_;
};
