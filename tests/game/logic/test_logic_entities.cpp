// The level host over the real object model: events from the global dispatcher
// reach level functions, core switches reach the controller, and the entity
// methods of "LogicControl" guard every lookup.
#include "tests/game/logic/LogicFixture.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/TransformComp.h"
#include "game/core/services/ScriptHooks.h"

namespace {

// Before each test the fixture boots the "testlevel" script so that eval and doString have a level
// state to work on. After each test it clears the entity manager, because the entities added here
// are registered in that shared singleton.
class LogicEntitiesTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    LogicManager::get().boot("testlevel");
  }
  void TearDown() override {
    EntityManager::get().clear();
    LogicFixture::TearDown();
  }
  // Creates a named and tagged entity at a position and registers it with the entity manager. The
  // returned pointer lets a test compare its id and transform with what the script reports.
  static Entity* add(const char* name, const char* tag, Vector3 at) {
    Entity* e = new Entity();
    e->setName(name);
    e->setTag(tag);
    e->getTransform()->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
};

TEST_F(LogicEntitiesTest, GlobalDispatcherCallsLevelFunctions) {
  struct Case {
    const char* name;
    const char* type;       // null: no "type" parameter
    const char* targetTag;  // null: no "targetTag" parameter
    const char* called;
  };
  // With no type, or an empty one, only the event name is expected to be called. A non-empty type
  // adds "_" and the type, so "smash" with "a" gives "smash_a". A targetTag of "enemy" expects no
  // call at all, while "player" still gets "trigger_enter_door".
  const Case cases[] = {
      {"smash", nullptr, nullptr, "smash"},
      {"smash", "", nullptr, "smash"},
      {"smash", "a", nullptr, "smash_a"},
      {"smash", "a", "enemy", ""},
      {"trigger_enter", "door", "player", "trigger_enter_door"},
  };
  for (const Case& c : cases) {
    // The calls table is reset at the start of every case, so called() reports only the event sent
    // in this iteration.
    ASSERT_TRUE(LogicManager::get().doString("calls = {}"));
    Event e(c.name);
    if (c.type) e.params["type"] = std::string(c.type);
    if (c.targetTag) e.params["targetTag"] = std::string(c.targetTag);
    EventDispatcher::get().sendEvent(e);
    // The failure message names the case, with "-" standing for a missing type.
    EXPECT_EQ(eval("called()"), c.called) << c.name << " " << (c.type ? c.type : "-");
  }
  // A component's own dispatcher never calls Lua.
  ASSERT_TRUE(LogicManager::get().doString("calls = {}"));
  // This dispatcher is constructed locally instead of taken from get(), and the test expects it to
  // reach no level function.
  EventDispatcher own;
  own.sendEvent(Event("smash"));
  EXPECT_EQ(eval("called()"), "");

  // Core switches come through the registrar and outlive a level unload.
  bool coreSwitch = false;
  // The switch is registered through ScriptHooks before the controller's clear(). The Lua set call
  // then proves that this registration is kept across the clear.
  ScriptHooks::registerParam("coreSwitch", &coreSwitch);
  LogicController::get().clear();
  ASSERT_TRUE(LogicManager::get().doString("SLB.LogicControl.get():set('coreSwitch', true)"));
  EXPECT_TRUE(coreSwitch);
  // Unregistering with the same pointer removes the switch before the local bool goes out of
  // scope.
  LogicController::get().unregisterParam("coreSwitch", &coreSwitch);
}

TEST_F(LogicEntitiesTest, EntityMethodsGuardTheirLookups) {
  Entity* rock = add("rock", "scenery", {1, 2, 3});
  Entity* door = add("door", "door", {9, 0, 0});
  LogicController& lc = LogicController::get();
  // One factory returns a fixed entity and the other returns null, covering both createBot
  // outcomes. "rockMaker" is expected to yield rock's own id and "nothing" to yield -1.
  lc.setFactory("rockMaker", [rock](std::string) { return rock; });
  lc.setFactory("nothing", [](std::string) { return static_cast<Entity*>(nullptr); });
  // lc and rockId stay defined in the state, so every later expression and chunk can use them.
  ASSERT_TRUE(LogicManager::get().doString(
      "SLB.using(SLB) lc = LogicControl.get()\n"
      "rockId = lc:getEntityId('rock')"));
  const std::string rockId = std::to_string(rock->getId());
  struct Case {
    const char* expr;
    std::string expected;
  };
  // A miss is expected to give -1 for an id and nil for an entity. A nil entity passed to
  // getPhysicPosition is expected to give a zero vector. An Entity constructed in Lua is expected
  // to have a positive id.
  const Case cases[] = {
      {"lc:getEntityId('nobody')", "-1"},
      {"lc:getEntityByTag('door'):getId()", std::to_string(door->getId())},
      {"lc:getEntityByTag('none')", "nil"},
      {"lc:getEntityById(-5)", "nil"},
      {"lc:getEntityById(rockId) == lc:getEntityByTag('scenery')", "true"},
      {"lc:getPhysicPosition(lc:getEntityById(rockId)).z", "3"},
      {"lc:getPhysicPosition(nil).x", "0"},
      {"lc:createBot('rockMaker', 'x')", rockId},
      {"lc:createBot('nothing', 'x')", "-1"},
      {"lc:createBot('unknownType', 'x')", "-1"},
      {"Entity():getId() > 0", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;

  // After the first call, every call hits a miss: an unknown id, an unknown tag, an unknown
  // target, nil, or an entity made in Lua. The chunk must still run without error, and only the
  // rock moves.
  ASSERT_TRUE(LogicManager::get().doString(
      "local l = Location() l:create(5, 6, 7)\n"
      "lc:repositionID(rockId, l)\n"
      "lc:repositionID(123456, l)\n"  // no such entity: nothing happens
      "lc:repositionTAG('nobody', l)\n"
      "lc:objectTo(rockId, 123456)\n"
      "lc:deleteBot(nil)\n"
      "lc:deleteBot(Entity())\n"))  // Lua's own entity is left to Lua
      << LogicManager::get().getLastError();
  EXPECT_EQ(rock->getTransform()->getPosition(), Vector3(5, 6, 7));

  // Cascaded: repositionID is recorded with its coordinates and replays through the script.
  lc.executeOnCascade = true;
  lc.wait(0.0f);
  ASSERT_TRUE(LogicManager::get().doString("local l = Location() l:create(0.5, 0, -2) lc:repositionID(rockId, l)"));
  lc.executeOnCascade = false;
  EXPECT_EQ(lc.getCascade().back().text, "repositionID(" + rockId + ",0.5,0,-2)");
  // The first step ends the zero-second wait, and the second step runs the recorded repositionID
  // text through the script.
  lc.stepCascade(0.1f);
  lc.stepCascade(0.1f);
  EXPECT_EQ(rock->getTransform()->getPosition(), Vector3(0.5f, 0, -2)) << LogicManager::get().getLastError();

  // The tag lookup is checked only after two update() calls of the entity manager, not straight
  // after deleteBot.
  ASSERT_TRUE(LogicManager::get().doString("lc:deleteBot(lc:getEntityByTag('door'))"));
  EntityManager::get().update();
  EntityManager::get().update();
  EXPECT_EQ(EntityManager::get().getEntityByTag("door"), nullptr);
}

}  // namespace
