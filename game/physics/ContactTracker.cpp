/*
 * Tracks, from one step to the next, which objects touch a ghost object, and posts trigger or
 * collision events for changes. update walks the ghost's overlapping pairs and fetches each pair's
 * contact manifolds through the world's pair cache. Touching pairs are gathered in nextContacts.
 * Pairs from currentContacts that are missing afterwards become exit candidates, and then the two
 * sets swap. enteredOnce keeps every pair that has already produced its first-enter event until
 * forget drops keys naming a removed object. The constructor and destructor register and
 * unregister with the physics manager, which drives forget.
 */
#include "game/physics/ContactTracker.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionEventKeys.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// The object's user pointer is read as the ColliderComp that owns it. Callers skip a null result.
const ColliderComp* colliderOf(const btCollisionObject* object) {
  return static_cast<const ColliderComp*>(object->getUserPointer());
}

// TYPE carries the other entity's name.
void fillNames(Event& event, Entity* target, Entity* other) {
  event.params[CollisionEventKeys::TYPE] = other->getName();
  event.params[CollisionEventKeys::TARGET_NAME] = target->getName();
  event.params[CollisionEventKeys::TARGET_TAG] = target->getTag();
  event.params[CollisionEventKeys::OTHER_NAME] = other->getName();
  event.params[CollisionEventKeys::OTHER_TAG] = other->getTag();
  event.params[CollisionEventKeys::TARGET] = target;
  event.params[CollisionEventKeys::OTHER] = other;
}

}  // namespace

// Reserving up front lets typical contact counts fit without reallocating during steps.
ContactTracker::ContactTracker() {
  currentContacts.reserve(16);
  nextContacts.reserve(16);
  BulletPhysicsManager::get().registerTracker(this);
}

ContactTracker::~ContactTracker() { BulletPhysicsManager::get().unregisterTracker(this); }

bool ContactTracker::contains(const std::vector<Key>& keys, const Key& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void ContactTracker::forget(const btCollisionObject* object) {
  // A key is dropped when either of its sides is the removed object.
  auto names = [object](const Key& k) { return k.first == object || k.second == object; };
  for (std::vector<Key>* keys : {&currentContacts, &nextContacts, &enteredOnce}) {
    keys->erase(std::remove_if(keys->begin(), keys->end(), names), keys->end());
  }
}

void ContactTracker::update(btPairCachingGhostObject* ghost, PhysicBodyComp* self) {
  btOverlappingPairCache* worldPairs = BulletPhysicsManager::get().getPairCache();
  // Without a ghost or a world pair cache there is nothing to scan, and the contact sets are left
  // unchanged.
  if (!ghost || !worldPairs) return;
  btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    // The ghost's pair supplies only the two proxies. The world's entry for them carries the
    // collision algorithm that holds the manifolds.
    btBroadphasePair* pair = worldPairs->findPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
    if (!pair || !pair->m_algorithm) continue;
    // The scratch array is emptied without freeing its storage, so each pair reuses it.
    manifolds.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      const btPersistentManifold* manifold = manifolds[m];
      const bool ghostIsA = manifold->getBody0() == ghost;
      // directionSign is -1 when the ghost is body 0 and +1 when it is body 1, so receivers can
      // orient the normal, which points from B.
      const float directionSign = ghostIsA ? -1.0f : 1.0f;
      const btCollisionObject* other = ghostIsA ? manifold->getBody1() : manifold->getBody0();
      const Key key(ghost, other);
      for (int p = 0; p < manifold->getNumContacts(); ++p) {
        const btManifoldPoint& point = manifold->getContactPoint(p);
        // Only points closer than 0.001 count as touching.
        if (point.getDistance() >= 0.001f) continue;
        // A pair already touching last step carries over silently, added to nextContacts at most
        // once.
        if (contains(currentContacts, key)) {
          if (!contains(nextContacts, key)) nextContacts.push_back(key);
          continue;
        }
        // Another point or manifold of this pair already posted enter events in this step.
        if (contains(nextContacts, key)) continue;
        PhysicBodyComp* otherBody = ColliderComp::bodyOf(other);
        const ColliderComp* ownCollider = colliderOf(ghost);
        const ColliderComp* otherCollider = colliderOf(other);
        if (!self || !otherBody || !ownCollider || !otherCollider || !ownCollider->getOwner() ||
            !otherCollider->getOwner()) {
          continue;  // nothing to tell: the contact is not recorded either
        }
        Event event;
        event.params[CollisionEventKeys::CONTACT_POINT_A] = toVector3(point.getPositionWorldOnA());
        event.params[CollisionEventKeys::CONTACT_POINT_B] = toVector3(point.getPositionWorldOnB());
        event.params[CollisionEventKeys::NORMAL] = toVector3(point.m_normalWorldOnB);
        event.params[CollisionEventKeys::DIRECTION_SIGN] = directionSign;
        std::vector<Vector3> pointsA;
        std::vector<Vector3> pointsB;
        for (int q = 0; q < manifold->getNumContacts(); ++q) {
          pointsA.push_back(toVector3(manifold->getContactPoint(q).getPositionWorldOnA()));
          pointsB.push_back(toVector3(manifold->getContactPoint(q).getPositionWorldOnB()));
        }
        event.params[CollisionEventKeys::COLLISION_POINTS_0] = pointsA;
        event.params[CollisionEventKeys::COLLISION_POINTS_1] = pointsB;
        fillNames(event, ownCollider->getOwner(), otherCollider->getOwner());
        // The event is a trigger event if either body is a trigger.
        const bool trigger = self->isTrigger() || otherBody->isTrigger();
        // First enter fires once per pair for as long as the pair stays in enteredOnce, even
        // across repeated enters.
        if (!contains(enteredOnce, key)) {
          enteredOnce.push_back(key);
          event.name = trigger ? EventNames::TRIGGER_FIRST_ENTER : EventNames::COLLISION_FIRST_ENTER;
          post(event, self, otherBody);
        }
        // Enter fires every time the pair begins touching again after an exit.
        event.name = trigger ? EventNames::TRIGGER_ENTER : EventNames::COLLISION_ENTER;
        post(event, self, otherBody);
        nextContacts.push_back(key);
      }
    }
  }

  // These pairs touched last step but were not seen this step.
  for (const Key& key : currentContacts) {
    if (contains(nextContacts, key)) continue;
    const ColliderComp* ownCollider = colliderOf(key.first);
    const ColliderComp* otherCollider = colliderOf(key.second);
    if (!ownCollider || !otherCollider || !ownCollider->getOwner() || !otherCollider->getOwner()) continue;
    Entity* own = ownCollider->getOwner();
    Entity* otherEntity = otherCollider->getOwner();
    Vector3 centre;
    float radius = 0.0f;
    // The other collider's bounding sphere gives the reach. For example, with radius 2, a distance
    // of 2.005 keeps the contact, while 2.02 posts an exit.
    otherCollider->getBoundingSphere(centre, radius);
    // Still within the other's reach: a contact that flickers off for a step is not an exit.
    if (own->getPosition().distance(otherEntity->getPosition()) <= radius + 0.01f) {
      // A kept pair stays current, so its exit can still fire in a later step.
      nextContacts.push_back(key);
      continue;
    }
    PhysicBodyComp* otherBody = otherCollider->getBody();
    if (!otherBody) continue;
    // The exit kind depends only on the other body's trigger flag.
    Event event(otherBody->isTrigger() ? EventNames::TRIGGER_EXIT : EventNames::COLLISION_EXIT);
    fillNames(event, own, otherEntity);
    post(event, self, otherBody);
  }
  // The next step compares against this step's set. Clearing before the swap leaves an empty
  // nextContacts.
  currentContacts.clear();
  currentContacts.swap(nextContacts);
}

// Nothing is sent unless both bodies exist, are active and have owners.
void ContactTracker::post(Event& event, PhysicBodyComp* self, PhysicBodyComp* other) {
  if (!self || !other || !self->isActive() || !other->isActive()) return;
  if (!self->getOwner() || !other->getOwner()) return;
  EventDispatcher::get().sendEvent(event);
  self->sendEventToOwner(event);
  // The copy swaps the target and other roles, so each entity receives the event from its own
  // point of view.
  Event swapped = event;
  Entity* selfEntity = self->getOwner();
  Entity* otherEntity = other->getOwner();
  swapped.params[CollisionEventKeys::TARGET_NAME] = otherEntity->getName();
  swapped.params[CollisionEventKeys::TARGET_TAG] = otherEntity->getTag();
  swapped.params[CollisionEventKeys::OTHER_NAME] = selfEntity->getName();
  swapped.params[CollisionEventKeys::OTHER_TAG] = selfEntity->getTag();
  swapped.params[CollisionEventKeys::TARGET] = otherEntity;
  swapped.params[CollisionEventKeys::OTHER] = selfEntity;
  other->sendEventToOwner(swapped);
}
