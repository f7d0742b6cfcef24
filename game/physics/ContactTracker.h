#pragma once
// Turns the contacts of one ghost object into the trigger and collision
// events: enter once per new contact (first enter once per pair ever), exit
// when the contact ends and the other entity has moved out of reach.
#include <utility>
#include <vector>

#include <LinearMath/btAlignedObjectArray.h>

class btCollisionObject;
class btPairCachingGhostObject;
class btPersistentManifold;
class Event;
class PhysicBodyComp;

/// Contacts of one ghost, step by step, and the events they produce.
class ContactTracker {
 public:
  /// (own object, other object).
  using Key = std::pair<const btCollisionObject*, const btCollisionObject*>;

  /// Empty sets; registers with the manager so removed objects are forgotten.
  ContactTracker();
  /// Unregisters from the manager.
  ~ContactTracker();
  ContactTracker(const ContactTracker&) = delete;
  ContactTracker& operator=(const ContactTracker&) = delete;

  /// One internal step: posts enter events for new contacts of ghost and exit events for ended ones.
  void update(btPairCachingGhostObject* ghost, PhysicBodyComp* self);
  /// Sends event on the global dispatcher, to self's entity, and with the roles swapped to other's entity (both must be active).
  static void post(Event& event, PhysicBodyComp* self, PhysicBodyComp* other);
  /// Drops every key naming object (it left the world).
  void forget(const btCollisionObject* object);
  /// Contacts found in the last step.
  const std::vector<Key>& getCurrentContacts() const { return currentContacts; }

 private:
  static bool contains(const std::vector<Key>& keys, const Key& key);

  std::vector<Key> currentContacts;
  std::vector<Key> nextContacts;
  std::vector<Key> enteredOnce;
  btAlignedObjectArray<btPersistentManifold*> manifolds;  // scratch, kept to avoid per-step allocation
};
