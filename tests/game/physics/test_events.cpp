/*
 * Checks the six trigger and collision events, as seen on the global dispatcher and on each
 * collider's own dispatcher. A Recorder subscribes to all six under a key derived from its
 * address, stores each event as a Seen, checks that the entity pointers in the event agree with
 * the names beside them, and unsubscribes in its destructor. Before each test the Events fixture
 * adds a floor and starts the global recorder. walk() moves a kinematic character by a fixed step
 * and then steps the world once, so the distance covered is the step times the count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/physics/CollisionEventKeys.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

// points counts the first contact point list, and hasContact records whether a contact point was
// attached.
struct Seen {
  std::string name;
  std::string target;
  std::string other;
  std::string type;
  size_t points;
  bool hasContact;
};

// The events that a Recorder subscribes to and later removes.
const std::string* const kPhysicsEvents[] = {&EventNames::TRIGGER_FIRST_ENTER, &EventNames::TRIGGER_ENTER,
                                             &EventNames::TRIGGER_EXIT,        &EventNames::COLLISION_FIRST_ENTER,
                                             &EventNames::COLLISION_ENTER,     &EventNames::COLLISION_EXIT};

// Records the six physics events arriving on one dispatcher.
class Recorder {
 public:
  void listen(EventDispatcher& dispatcher) {
    for (const std::string* name : kPhysicsEvents) {
      // The lambda captures this, so the subscription must be removed before the Recorder dies;
      // the key lets the destructor remove exactly these six.
      dispatcher.subscribe(*name, [this](Event& e) { record(e); }, listenerKey(this));
    }
    source = &dispatcher;
  }
  ~Recorder() {
    for (const std::string* name : kPhysicsEvents) {
      // Only the dispatcher last passed to listen is remembered and unsubscribed.
      if (source) source->unsubscribe(*name, listenerKey(this));
    }
  }
  int count(const std::string& name, const std::string& other = "") const {
    int n = 0;
    // An empty other counts events from any partner.
    for (const Seen& s : seen) n += s.name == name && (other.empty() || s.other == other);
    return n;
  }
  const Seen* last(const std::string& name) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
  std::vector<Seen> seen;

 private:
  void record(Event& e) {
    // The point list is read only when its key is present; boost::any_cast to a reference throws
    // if the stored type is not a vector of Vector3.
    const auto* points = e.params.find(CollisionEventKeys::COLLISION_POINTS_0) != e.params.end()
                             ? &boost::any_cast<const std::vector<Vector3>&>(
                                   e.params.at(CollisionEventKeys::COLLISION_POINTS_0))
                             : nullptr;
    Entity* target = e.params.get<Entity*>(CollisionEventKeys::TARGET, nullptr);
    Entity* other = e.params.get<Entity*>(CollisionEventKeys::OTHER, nullptr);
    // Every event must carry names that agree with its entity pointers, with an empty name
    // standing for a null pointer.
    EXPECT_EQ(target ? target->getName() : "", e.params.get(CollisionEventKeys::TARGET_NAME, ""));
    EXPECT_EQ(other ? other->getName() : "", e.params.get(CollisionEventKeys::OTHER_NAME, ""));
    seen.push_back({e.name, e.params.get(CollisionEventKeys::TARGET_NAME, ""),
                    e.params.get(CollisionEventKeys::OTHER_NAME, ""), e.params.get(CollisionEventKeys::TYPE, ""),
                    points ? points->size() : 0, e.params.count(CollisionEventKeys::CONTACT_POINT_A) > 0});
  }
  EventDispatcher* source = nullptr;
};

class Events : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    addFloor(0.0f);
    global.listen(EventDispatcher::get());
  }
  void walk(KinematicCharacterRigidbodyComp* c, const Vector3& step, int count) {
    for (int i = 0; i < count; ++i) {
      c->translate(step);
      manager.stepFrame(kDt);
    }
  }
  static void listenOn(Recorder& r, PhysicBodyComp* body) { r.listen(body->getCollider()->getDispatcher()); }
  Recorder global;
};

// The zone spans x from 2.5 to 3.5; 27 steps of 0.1 take the hero to 2.7. After 13 more steps the
// hero is at 4.0, past the box edge plus radius and margin (3.85) but without an exit yet. After
// 17 more it is at 5.7 and exits; 30 steps back return it to 2.7.
TEST_F(Events, ADefaultTriggerIsReportedByTheCharacterOncePerEntryOnBothEntities) {
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  TriggerbodyComp* zone = addTrigger("zone", Vector3(3, 1, 0), Vector3(0.5f, 1, 1));
  Recorder atHero;
  Recorder atZone;
  listenOn(atHero, hero);
  listenOn(atZone, zone);
  frames(5);

  walk(hero, Vector3(0.1f, 0, 0), 27);  // into the middle of the zone
  EXPECT_EQ(global.count(EventNames::TRIGGER_FIRST_ENTER), 1);
  EXPECT_EQ(global.count(EventNames::TRIGGER_ENTER), 1);
  EXPECT_EQ(global.count(EventNames::TRIGGER_EXIT), 0);
  ASSERT_NE(atHero.last(EventNames::TRIGGER_ENTER), nullptr);
  EXPECT_EQ(atHero.last(EventNames::TRIGGER_ENTER)->target, "hero");
  EXPECT_EQ(atHero.last(EventNames::TRIGGER_ENTER)->other, "zone");
  EXPECT_EQ(atHero.last(EventNames::TRIGGER_ENTER)->type, "zone");
  ASSERT_NE(atZone.last(EventNames::TRIGGER_ENTER), nullptr);
  EXPECT_EQ(atZone.last(EventNames::TRIGGER_ENTER)->target, "zone") << "every receiver finds itself as target";
  EXPECT_EQ(atZone.last(EventNames::TRIGGER_ENTER)->other, "hero");
  EXPECT_EQ(atZone.count(EventNames::TRIGGER_FIRST_ENTER), 1);
  EXPECT_TRUE(atZone.last(EventNames::TRIGGER_ENTER)->hasContact);

  walk(hero, Vector3(0.1f, 0, 0), 13);  // just out of the box, still within its bounding radius
  ASSERT_GT(bodyOrigin(hero).x, 3.5f + 0.3f + 0.05f);
  EXPECT_EQ(global.count(EventNames::TRIGGER_EXIT), 0) << "within reach is not an exit";
  walk(hero, Vector3(0.1f, 0, 0), 17);  // well away
  EXPECT_EQ(global.count(EventNames::TRIGGER_EXIT), 1);
  ASSERT_NE(atZone.last(EventNames::TRIGGER_EXIT), nullptr);
  EXPECT_EQ(atZone.last(EventNames::TRIGGER_EXIT)->other, "hero");
  EXPECT_FALSE(atZone.last(EventNames::TRIGGER_EXIT)->hasContact) << "an exit carries no contact points";
  EXPECT_EQ(atZone.last(EventNames::TRIGGER_EXIT)->points, 0u);

  walk(hero, Vector3(-0.1f, 0, 0), 30);  // back in
  EXPECT_EQ(global.count(EventNames::TRIGGER_ENTER), 2);
  EXPECT_EQ(global.count(EventNames::TRIGGER_FIRST_ENTER), 1) << "the first entry happens once";
}

// The trigger is built with the extra filter arguments, and both the character and the trigger
// report the entry, so each event is counted twice.
TEST_F(Events, AFilteredTriggerReportsItselfSoACharacterEntryIsSeenFromBothSides) {
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  addTrigger("attack", Vector3(2, 1, 0), Vector3(0.5f, 1, 1), true, 64, 32);
  frames(5);
  walk(hero, Vector3(0.1f, 0, 0), 20);
  ASSERT_EQ(global.count(EventNames::TRIGGER_ENTER), 2);
  EXPECT_EQ(global.count(EventNames::TRIGGER_FIRST_ENTER), 2);
  std::vector<std::string> targets;
  for (const Seen& s : global.seen) {
    if (s.name == EventNames::TRIGGER_ENTER) targets.push_back(s.target);
  }
  // The two enter events name different targets, so the entry was reported once from each side.
  EXPECT_NE(targets[0], targets[1]) << "one from each tracker, roles swapped";
}

// A box of half height 0.3 centred at y = 0.1 reaches 0.2 below the floor's top, so the first
// contact brings several points in one manifold.
TEST_F(Events, SeveralPointsOfOneManifoldGiveOneEnter) {
  // A filtered trigger box sunk into the floor: box against box, four points at once.
  TriggerbodyComp* plate = addTrigger("plate", Vector3(5, 0.1f, 5), Vector3(1, 0.3f, 1), true, 1, -1);
  Recorder atPlate;
  listenOn(atPlate, plate);
  // A few frames are enough for the sunken box and the floor to report contact.
  frames(3);
  ASSERT_EQ(global.count(EventNames::TRIGGER_ENTER), 1);
  EXPECT_EQ(global.count(EventNames::TRIGGER_FIRST_ENTER), 1);
  EXPECT_GE(global.last(EventNames::TRIGGER_ENTER)->points, 2u);
  EXPECT_EQ(atPlate.last(EventNames::TRIGGER_ENTER)->other, "floor");
  frames(10);
  EXPECT_EQ(global.count(EventNames::TRIGGER_ENTER), 1) << "a lasting contact is entered once";
}

TEST_F(Events, ACharacterBumpingAWallGetsCollisionEventsAndAnExitOnceAway) {
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  addBox("wall", Vector3(1.0f, 1.0f, 0), Vector3(0.2f, 1.0f, 0.5f), 0.0f);
  frames(5);
  // Events from settling onto the floor are dropped, so only the walk is counted.
  global.seen.clear();
  // 20 steps of 0.05 move the hero 1 unit; the wall's face at x = 0.8, less the radius of 0.3, is
  // reached at x = 0.5.
  walk(hero, Vector3(0.05f, 0, 0), 20);
  EXPECT_EQ(global.count(EventNames::COLLISION_FIRST_ENTER, "wall"), 1);
  EXPECT_EQ(global.count(EventNames::COLLISION_ENTER, "wall"), 1);
  // 30 steps of 0.1 back take the hero 3 units from the wall, well clear of it.
  walk(hero, Vector3(-0.1f, 0, 0), 30);
  EXPECT_EQ(global.count(EventNames::COLLISION_EXIT, "wall"), 1);
  EXPECT_EQ(global.count(EventNames::TRIGGER_ENTER), 0);
}

TEST_F(Events, AnObjectRemovedDuringAContactIsForgottenWithoutAnEvent) {
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  // The zone is centred over the hero, so the enter happens while the world settles.
  TriggerbodyComp* zone = addTrigger("zone", Vector3(0, 1, 0), Vector3(1, 1, 1));
  frames(5);
  ASSERT_EQ(global.count(EventNames::TRIGGER_ENTER), 1);
  // The trigger leaves the world while the character is inside: no event, no dangling key.
  zone->getOwner()->markForRemoval();
  // Removal takes the trigger's object out of the world at once, before the entity itself is
  // destroyed.
  EXPECT_EQ(zone->getCollisionObject(), nullptr);
  frames(5);
  EXPECT_EQ(global.count(EventNames::TRIGGER_EXIT), 0);
  walk(hero, Vector3(0.1f, 0, 0), 5);
  // Walking away afterwards still yields no exit, because the contact was dropped without one.
  EXPECT_EQ(global.count(EventNames::TRIGGER_EXIT), 0);
}

TEST_F(Events, InactiveBodiesPostNothing) {
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  TriggerbodyComp* zone = addTrigger("zone", Vector3(2, 1, 0), Vector3(0.5f, 1, 1));
  frames(5);
  hero->Component::deactivate();  // the flag only: the ghost keeps its contact response
  walk(hero, Vector3(0.1f, 0, 0), 20);
  // The zone is reached during the walk, yet no enter is posted while the character's flag is off.
  EXPECT_EQ(global.count(EventNames::TRIGGER_ENTER), 0);
  (void)zone;
}

}  // namespace
