// Entities, components and the entity manager: life cycle, two-frame removal,
// look-ups and the per-type instance limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"

namespace {

// Hook tallies that all probes in a test share. They outlive the components, so deletions can
// still be counted afterwards.
struct Counters {
  int inits = 0;
  int marks = 0;
  int destroyed = 0;
  int sceneLoaded = 0;
  int sceneReset = 0;
};

// A component that counts its own hooks. maxInstances returns limit_, so a test can choose how
// many probes one entity accepts; the default is 1.
class ProbeComp : public Component {
 public:
  explicit ProbeComp(Counters* counters, int limit = 1) : counters_(counters), limit_(limit) {}
  ~ProbeComp() override { ++counters_->destroyed; }
  void init() override { ++counters_->inits; }
  void markForRemoval() override {
    // The base call comes first so the component's own removal state is still set before the
    // count.
    Component::markForRemoval();
    ++counters_->marks;
  }
  void onSceneLoaded() override { ++counters_->sceneLoaded; }
  void onSceneReset() override { ++counters_->sceneReset; }
  int maxInstances() const override { return limit_; }

 private:
  Counters* counters_;
  int limit_;
};

// Creates an entity on the heap and registers it with the manager; tests never delete these
// themselves.
Entity* makeEntity(EntityManager& manager, const std::string& name, const std::string& tag,
                   const Vector3& position = Vector3()) {
  Entity* e = new Entity();
  e->setName(name);
  e->setTag(tag);
  e->setPosition(position);
  manager.addEntity(e);
  return e;
}

// Lookup results are compared by name, in the order the manager returned them.
std::vector<std::string> names(const std::vector<Entity*>& entities) {
  std::vector<std::string> out;
  for (const Entity* e : entities) out.push_back(e->getName());
  return out;
}

}  // namespace

TEST(Entity, StartsWithItsTransformAttachedUnderItsTypeName) {
  Entity e;
  // The default name is "name_" followed by the entity's id.
  EXPECT_EQ(e.getName(), "name_" + std::to_string(e.getId()));
  ASSERT_NE(e.getTransform(), nullptr);
  EXPECT_EQ(e.getComponent("TransformComp"), e.getTransform());
  EXPECT_EQ(e.getTransform()->getOwner(), &e);
  EXPECT_TRUE(e.isEnabled());
  EXPECT_FALSE(e.isInitialised());
}

// A component added before Entity::init waits for it; one added after init is initialised inside
// addComponent.
TEST(Entity, InitRunsForEarlierComponentsAtEntityInitAndForLaterOnesAtOnce) {
  Counters before, after;
  Entity e;
  e.addComponent("Before", new ProbeComp(&before));
  EXPECT_EQ(before.inits, 0);
  e.init();
  EXPECT_EQ(before.inits, 1);
  e.addComponent("After", new ProbeComp(&after));
  EXPECT_EQ(after.inits, 1);
}

// A refused component gets no owner and no type name, and ownership stays with the caller, so the
// test deletes it. Only that one is destroyed at this point, because first still belongs to the
// entity.
TEST(Entity, InstanceLimitRefusesExtraComponentsAndLeavesThemWithTheCaller) {
  Counters c;
  Entity e;
  ProbeComp* first = new ProbeComp(&c);
  ProbeComp* second = new ProbeComp(&c);
  EXPECT_TRUE(e.addComponent("Probe", first));
  EXPECT_FALSE(e.addComponent("Probe", second));
  EXPECT_EQ(e.getComponent("Probe"), first);
  EXPECT_EQ(e.getComponents().size(), 2u);  // transform + first
  EXPECT_EQ(second->getOwner(), nullptr);
  EXPECT_TRUE(second->getTypeName().empty());
  delete second;  // still ours
  EXPECT_EQ(c.destroyed, 1);
}

TEST(Entity, SeveralInstancesOfATypeUpToTheirLimit) {
  Counters c;
  auto* e = new Entity();
  std::vector<ProbeComp*> added;
  // With a limit of 99, all 99 adds succeed and the hundredth is refused; extra lives on the stack
  // because a refused component is never taken.
  for (int i = 0; i < 99; ++i) {
    added.push_back(new ProbeComp(&c, 99));
    ASSERT_TRUE(e->addComponent("Group", added.back()));
  }
  ProbeComp extra(&c, 99);
  EXPECT_FALSE(e->addComponent("Group", &extra));
  // The map holds the last one attached; removal takes the first one in the list.
  EXPECT_EQ(e->getComponent("Group"), added.back());
  EXPECT_TRUE(e->removeComponent("Group"));
  // The first Group entry, at index 1 after the transform, was deleted, so added[1] has moved into
  // its slot.
  EXPECT_EQ(e->getComponents()[1], added[1]);
  EXPECT_EQ(c.destroyed, 1);
  // Removing all but one keeps the type findable; the last removal forgets it.
  for (int i = 1; i < 98; ++i) ASSERT_TRUE(e->removeComponent("Group"));
  EXPECT_EQ(e->getComponent("Group"), added.back());
  EXPECT_TRUE(e->removeComponent("Group"));
  EXPECT_EQ(e->getComponent("Group"), nullptr);
  EXPECT_FALSE(e->hasComponent("Group"));
  EXPECT_FALSE(e->removeComponent("Group"));
  // The entity deletes what it still holds, duplicates included.
  for (int i = 0; i < 3; ++i) e->addComponent("Group", new ProbeComp(&c, 99));
  const int before = c.destroyed;
  delete e;
  EXPECT_EQ(c.destroyed - before, 3);
}

TEST(EntityManager, RemovalMarksComponentsInOneFrameAndUnregistersInTheNext) {
  Counters c;
  EntityManager manager;
  Entity* doomed = makeEntity(manager, "doomed", "crate");
  doomed->addComponent("Probe", new ProbeComp(&c));
  makeEntity(manager, "kept", "crate");

  // A second removal of the same entity returns false while the first is still pending.
  EXPECT_TRUE(manager.removeEntity(doomed));
  EXPECT_FALSE(manager.removeEntity(doomed));

  // The first update only marks components: markForRemoval runs once and the entity is still found
  // by name.
  manager.update();  // frame N
  EXPECT_EQ(c.marks, 1);
  EXPECT_EQ(doomed->getRemovalMark(), 1);
  EXPECT_EQ(manager.getEntityByName("doomed"), doomed);

  // The next update unregisters the entity without marking it again; its components survive until
  // clear.
  manager.update();  // frame N+1
  EXPECT_EQ(manager.getEntityByName("doomed"), nullptr);
  EXPECT_EQ(manager.getEntities().size(), 1u);
  EXPECT_EQ(c.marks, 1);
  // Managers may still hold its components until their own update: kept alive until the level is cleared.
  EXPECT_EQ(c.destroyed, 0);
  manager.clear();
  EXPECT_EQ(c.destroyed, 1);
}

TEST(EntityManager, RemovingAnEntityThatWasNeverRegisteredLeavesItWithItsCreator) {
  Counters c;
  EntityManager manager;
  Entity loose;
  loose.addComponent("Probe", new ProbeComp(&c));
  // removeEntity still returns true for an entity it never held, but neither update nor clear
  // deletes it; the stack entity destroys its probe only when the test ends.
  EXPECT_TRUE(manager.removeEntity(&loose));
  manager.update();
  manager.update();
  manager.clear();
  EXPECT_EQ(c.destroyed, 0);
}

TEST(EntityManager, LookUpsByNameTagAndId) {
  EntityManager manager;
  Entity* e1 = makeEntity(manager, "enemy_1", "enemy");
  Entity* door = makeEntity(manager, "door", "prop");
  Entity* e2 = makeEntity(manager, "enemy_2", "enemy");
  makeEntity(manager, "boss_enemy", "boss");
  makeEntity(manager, "door", "prop");  // names need not be unique
  e2->disable();

  // A single lookup returns the first match in registration order, so the earlier "door" wins.
  EXPECT_EQ(manager.getEntityByName("door"), door);
  EXPECT_EQ(manager.getEntityByTag("enemy"), e1);
  EXPECT_EQ(manager.getEntityById(e2->getId()), e2);
  EXPECT_EQ(manager.getEntityByName("nobody"), nullptr);
  EXPECT_EQ(manager.getEntityByTag("nobody"), nullptr);

  struct Case {
    const char* text;
    bool partial;
    std::vector<std::string> expected;
  };
  // partial matches any name that contains the text, so "" with partial matches every entity; a
  // non-partial match needs the whole name. Disabled enemy_2 is still listed.
  const Case cases[] = {
      {"enemy", true, {"enemy_1", "enemy_2", "boss_enemy"}},
      {"enemy", false, {}},
      {"door", false, {"door", "door"}},
      {"", true, {"enemy_1", "door", "enemy_2", "boss_enemy", "door"}},
  };
  for (const Case& c : cases) {
    std::vector<Entity*> out;
    manager.getEntitiesByName(out, c.text, c.partial);
    EXPECT_EQ(names(out), c.expected) << c.text << " partial=" << c.partial;
  }

  std::vector<Entity*> byTag{door};  // out lists are appended to
  manager.getEntitiesByTag(byTag, "enemy");
  // The tag lookup appends to the list it is given, after the entry already there; the active
  // lookup drops disabled enemy_2.
  EXPECT_EQ(names(byTag), (std::vector<std::string>{"door", "enemy_1", "enemy_2"}));
  EXPECT_EQ(names(manager.getActiveEntitiesByTag("enemy")), std::vector<std::string>{"enemy_1"});
}

// Distance is |dx|+|dy|+|dz|, and a sum equal to the radius counts as inside. For (2.5,2.5,2) the
// sum is 1.5+1.5+1 = 4 > 3; for just_outside it is 1+1+1.01. The tagged lookup skips disabled
// entities, while getEntitiesInRadius keeps them and ignores tags.
TEST(EntityManager, RadiusLookUpsUseManhattanDistanceWithTheBoundaryInside) {
  EntityManager manager;
  struct Case {
    const char* name;
    Vector3 position;
    bool enabled;
    bool inTagged;  // found by getEntitiesByTagInRadius("enemy", (1,1,1), 3)
    bool inAll;     // found by getEntitiesInRadius((1,1,1), 3)
  };
  const Case cases[] = {
      {"centre", {1, 1, 1}, true, true, true},
      {"boundary", {2, 2, 2}, true, true, true},  // 1 + 1 + 1 = 3
      {"axis_boundary", {1, 1, -2}, true, true, true},
      {"euclid_inside_manhattan_outside", {2.5f, 2.5f, 2}, true, false, false},  // 2.35 away, sum 4
      {"just_outside", {2, 2, 2.01f}, true, false, false},
      {"disabled", {1, 1, 1}, false, false, true},
  };
  for (const Case& c : cases) {
    Entity* e = makeEntity(manager, c.name, "enemy", c.position);
    if (!c.enabled) e->disable();
  }
  makeEntity(manager, "other_tag", "prop", Vector3(1, 1, 1));

  std::vector<Entity*> tagged, all;
  manager.getEntitiesByTagInRadius(tagged, "enemy", Vector3(1, 1, 1), 3.0f);
  manager.getEntitiesInRadius(all, Vector3(1, 1, 1), 3.0f);
  std::vector<std::string> expectTagged, expectAll;
  for (const Case& c : cases) {
    if (c.inTagged) expectTagged.push_back(c.name);
    if (c.inAll) expectAll.push_back(c.name);
  }
  expectAll.push_back("other_tag");
  EXPECT_EQ(names(tagged), expectTagged);
  EXPECT_EQ(names(all), expectAll);
}

TEST(EntityManager, FindPlayerInitialisesTheRestAndClearForgetsThePlayer) {
  Counters c;
  EntityManager manager;
  Entity* early = makeEntity(manager, "early", "");
  early->addComponent("Probe", new ProbeComp(&c));
  early->init();
  Entity* player = makeEntity(manager, "hero", "player");
  player->addComponent("Probe", new ProbeComp(&c));

  // findPlayer picks the entity tagged "player" and initialises the ones not yet initialised, so
  // early's probe is not initialised a second time.
  manager.findPlayer();
  EXPECT_EQ(manager.getPlayer(), player);
  EXPECT_EQ(manager.getPlayerTransform(), player->getTransform());
  EXPECT_EQ(c.inits, 2);  // early once, player once
  EXPECT_TRUE(player->isInitialised());

  manager.clear();
  EXPECT_EQ(manager.getPlayer(), nullptr);
  EXPECT_EQ(manager.getPlayerTransform(), nullptr);
  EXPECT_TRUE(manager.getEntities().empty());
}

TEST(EntityManager, BootHooksSceneEventsOnceOnTheGlobalDispatcher) {
  Counters c;
  EntityManager manager;
  Entity* e = makeEntity(manager, "crate", "");
  e->addComponent("Probe", new ProbeComp(&c));
  // A second boot must not subscribe again: each scene event below reaches the probe exactly once.
  manager.boot();
  manager.boot();
  EventDispatcher::get().sendEvent(Event(EventNames::SCENE_LOADED));
  EXPECT_EQ(c.sceneLoaded, 1);
  EventDispatcher::get().sendEvent(Event(EventNames::SCENE_RESET));
  EXPECT_EQ(c.sceneReset, 1);
  EXPECT_FALSE(e->isEnabled());  // a reset disables every entity
  // The dispatcher is global, so its listeners are cleared before the next test.
  EventDispatcher::get().clear();
}
