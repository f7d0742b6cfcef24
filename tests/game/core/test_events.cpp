// Event dispatch: the level-script call, listener order, key handling, changes
// to the listener lists during a dispatch, and typed parameter reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventMonitor.h"
#include "game/core/EventNames.h"
#include "game/core/services/ScriptHooks.h"

namespace {

// Records the script calls and listener calls of one test, in order.
class EventsTest : public ::testing::Test {
 protected:
  // Every script call is recorded as "lua:" plus the function name the dispatcher asked for.
  void SetUp() override {
    ScriptHooks::setEventFunctionCaller([this](const char* name, Event&) { calls.push_back(std::string("lua:") + name); });
  }
  // The hooks, the dispatcher and the entity manager are process-wide, so each test leaves them
  // empty for the next one.
  void TearDown() override {
    ScriptHooks::setEventFunctionCaller(nullptr);
    ScriptHooks::setParamRegistrar(nullptr);
    EventDispatcher::get().clear();
    EntityManager::get().clear();
  }
  // The listener captures this, so TearDown must clear the dispatcher before the fixture goes
  // away.
  EventCallback record(const std::string& label) {
    return [this, label](Event&) { calls.push_back(label); };
  }

  std::vector<std::string> calls;
};

// type and targetTag are set only when they are given, so the null case tests an event without
// them.
Event makeEvent(const std::string& name, const char* type = nullptr, const char* targetTag = nullptr) {
  Event e(name);
  if (type != nullptr) e.params["type"] = std::string(type);
  if (targetTag != nullptr) e.params["targetTag"] = std::string(targetTag);
  return e;
}

}  // namespace

// The script function is the event name, plus "_" and the type when the type is not empty. A
// targetTag of "player" still calls the script, while "enemy" leaves it out. Long names and text
// that looks like code pass through as they are.
TEST_F(EventsTest, GlobalDispatchCallsTheLevelScriptFunctionNamedAfterTheEvent) {
  const std::string longName(150, 'x');
  struct Case {
    std::string name;
    const char* type;
    const char* targetTag;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"smash", nullptr, nullptr, {"lua:smash"}},
      {"smash", "", nullptr, {"lua:smash"}},
      {"smash", "a", nullptr, {"lua:smash_a"}},
      {"trigger_enter", "door", "player", {"lua:trigger_enter_door"}},
      {"trigger_enter", "door", "enemy", {}},
      // Text from data reaches the script layer as a name to look up, never as code.
      {"trigger_enter", "x(); os.exit()", nullptr, {"lua:trigger_enter_x(); os.exit()"}},
      {longName, "t", nullptr, {"lua:" + longName + "_t"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EventDispatcher::get().sendEvent(makeEvent(c.name, c.type, c.targetTag));
    EXPECT_EQ(calls, c.expected) << c.name << " type=" << (c.type ? c.type : "-");
  }
}

// The first send uses targetTag "enemy" to leave out the script call. The "*" listeners run in
// subscription order before the named ones, and the "dash" listener is not called.
TEST_F(EventsTest, ScriptCallFirstThenEveryEventListenersThenNamedOnes) {
  EventDispatcher& bus = EventDispatcher::get();
  bus.subscribe("impact", record("named1"), 1);
  bus.subscribe(EventNames::ALL, record("all1"), 2);
  bus.subscribe("impact", record("named2"), 3);
  bus.subscribe(EventNames::ALL, record("all2"), 4);
  bus.subscribe("dash", record("other"), 5);
  bus.sendEvent(makeEvent("impact", nullptr, "enemy"));
  EXPECT_EQ(calls, (std::vector<std::string>{"all1", "all2", "named1", "named2"}));
  calls.clear();
  bus.sendEvent(makeEvent("impact"));
  EXPECT_EQ(calls, (std::vector<std::string>{"lua:impact", "all1", "all2", "named1", "named2"}));
}

// Even with a type set, a component's receiveEvent calls only its listeners.
TEST_F(EventsTest, AComponentDispatcherNeverCallsTheScript) {
  Component component;
  component.subscribe("smash", record("listener"), 1);
  Event e = makeEvent("smash", "a");
  component.receiveEvent(e);
  EXPECT_EQ(calls, std::vector<std::string>{"listener"});
}

// The third argument is the listener's key. A second subscribe under the same name and key is
// ignored, and unsubscribing a name never used does nothing.
TEST_F(EventsTest, OneListenerPerKeyAndNameUntilUnsubscribedOrCleared) {
  EventDispatcher& bus = EventDispatcher::get();
  bus.subscribe(EventNames::SCENE_LOADED, record("first"), 7);
  bus.subscribe(EventNames::SCENE_LOADED, record("second"), 7);  // same key: ignored
  bus.subscribe(EventNames::ALL, record("all"), 7);              // another name: separate
  bus.sendEvent(makeEvent(EventNames::SCENE_LOADED));
  EXPECT_EQ(calls, (std::vector<std::string>{"lua:scene_loaded", "all", "first"}));

  calls.clear();
  bus.unsubscribe(EventNames::SCENE_LOADED, 7);
  bus.unsubscribe(EventNames::ALL, 7);
  bus.unsubscribe("never_subscribed", 7);
  bus.sendEvent(makeEvent(EventNames::SCENE_LOADED));
  EXPECT_EQ(calls, std::vector<std::string>{"lua:scene_loaded"});

  bus.subscribe(EventNames::SCENE_LOADED, record("again"), 7);
  bus.clear();
  calls.clear();
  bus.sendEvent(makeEvent(EventNames::SCENE_LOADED));
  EXPECT_EQ(calls, std::vector<std::string>{"lua:scene_loaded"});
}

TEST_F(EventsTest, ADisabledDispatcherSendsNothingNotEvenTheScriptCall) {
  EventDispatcher& bus = EventDispatcher::get();
  bus.subscribe("dash", record("listener"), 1);
  bus.disable();
  bus.sendEvent(makeEvent("dash"));
  bus.enable();
  EXPECT_TRUE(calls.empty());
}

// Trace: one removes itself and three; two adds five; four runs; five, added during the send, runs
// in it. Afterwards two, four and five are left.
TEST_F(EventsTest, ListenerListsChangedDuringADispatch) {
  EventDispatcher& bus = EventDispatcher::get();
  // 1 unsubscribes itself and 3; 2 subscribes 5; 4 throws nothing; 5 is new.
  bus.subscribe("dash", [&](Event&) {
    calls.push_back("one");
    bus.unsubscribe("dash", 1);
    bus.unsubscribe("dash", 3);
  }, 1);
  bus.subscribe("dash", [&](Event&) {
    calls.push_back("two");
    bus.subscribe("dash", record("five"), 5);
  }, 2);
  bus.subscribe("dash", record("three"), 3);
  bus.subscribe("dash", record("four"), 4);
  bus.sendEvent(makeEvent("dash", nullptr, "enemy"));
  // The listener after a removed one is still called; a removed one that was
  // not reached yet is not; one added during the dispatch is called in it.
  EXPECT_EQ(calls, (std::vector<std::string>{"one", "two", "four", "five"}));
  EXPECT_EQ(bus.listenerCount("dash"), 3u);
  calls.clear();
  bus.sendEvent(makeEvent("dash", nullptr, "enemy"));
  EXPECT_EQ(calls, (std::vector<std::string>{"two", "four", "five"}));
}

// Clearing from inside a listener ends the send, so "late" is never called; the subscription made
// after the clear survives.
TEST_F(EventsTest, ClearingFromInsideAListenerEndsTheDispatchSafely) {
  EventDispatcher& bus = EventDispatcher::get();
  bus.subscribe(EventNames::ALL, [&](Event&) {
    calls.push_back("unload");
    bus.clear();  // a level unload started by an event
    bus.subscribe("scene_loaded", record("rebooted"), 9);
  }, 1);
  bus.subscribe("player_dead", record("late"), 2);
  bus.sendEvent(makeEvent("player_dead", nullptr, "enemy"));
  EXPECT_EQ(calls, std::vector<std::string>{"unload"});
  EXPECT_EQ(bus.listenerCount(EventNames::ALL), 0u);
  EXPECT_EQ(bus.listenerCount("player_dead"), 0u);
  EXPECT_EQ(bus.listenerCount("scene_loaded"), 1u);
}

// The exception leaves sendEvent, but the unsubscribe made before the throw still holds, and the
// next send works.
TEST_F(EventsTest, AThrowingListenerLeavesTheDispatcherUsable) {
  EventDispatcher& bus = EventDispatcher::get();
  bus.subscribe("impact", [&](Event&) {
    bus.unsubscribe("impact", 1);
    throw std::runtime_error("listener failed");
  }, 1);
  bus.subscribe("impact", record("second"), 2);
  EXPECT_THROW(bus.sendEvent(makeEvent("impact", nullptr, "enemy")), std::runtime_error);
  EXPECT_EQ(bus.listenerCount("impact"), 1u);
  bus.sendEvent(makeEvent("impact", nullptr, "enemy"));
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

// The copy's listener lists are its own: unsubscribing from the copy leaves the original's "smash"
// in place.
TEST_F(EventsTest, ACopiedComponentGetsItsOwnCopyOfTheListeners) {
  Component original;
  original.subscribe("smash", record("smash"), 1);
  original.subscribe(EventNames::ALL, record("all"), 2);
  Component copy(original);
  copy.unsubscribe("smash", 1);
  Event e("smash");
  original.receiveEvent(e);
  EXPECT_EQ(calls, (std::vector<std::string>{"all", "smash"}));
  calls.clear();
  copy.receiveEvent(e);
  EXPECT_EQ(calls, std::vector<std::string>{"all"});
}

// init adds the monitor on a new, initialised entity, registered last in the entity manager. It
// hands scripts a pointer to its switch under "eventMonitorEnabled".
TEST_F(EventsTest, InitCreatesTheMonitorAndExposesItsSwitchToScripts) {
  std::vector<std::string> registered;
  bool* exposed = nullptr;
  ScriptHooks::setParamRegistrar([&](const char* name, bool* value) {
    registered.push_back(name);
    exposed = value;
  });
  EventDispatcher& bus = EventDispatcher::get();
  bus.init();
  ASSERT_NE(bus.getMonitor(), nullptr);
  EXPECT_TRUE(bus.getMonitor()->getOwner()->isInitialised());
  EXPECT_EQ(EntityManager::get().getEntities().back(), bus.getMonitor()->getOwner());
  EXPECT_EQ(registered, std::vector<std::string>{"eventMonitorEnabled"});
  ASSERT_NE(exposed, nullptr);
  *exposed = true;
  EXPECT_TRUE(bus.isMonitorEnabled());
  // A component's dispatcher is not the level's bus: it registers nothing.
  Component component;
  component.getDispatcher().init();
  EXPECT_EQ(registered.size(), 1u);
  bus.clear();
  EXPECT_EQ(bus.getMonitor(), nullptr);  // the monitor goes with the level
}

// get returns the stored value only when it has exactly the default's type, so an int default on a
// float throws boost::bad_any_cast. A string literal default reads a std::string, so a stored
// literal throws as well.
TEST(EventParams, TypedReadsWithDefaults) {
  Event e("impact");
  e.params["damage"] = 2.5f;
  e.params["count"] = 3;
  e.params["type"] = std::string("heavy");
  e.params["where"] = Vector3(1, 2, 3);
  e.params["literal"] = "not a std::string";

  EXPECT_EQ(e.params.get("count", 0), 3);
  EXPECT_EQ(e.params.get("missing", 7), 7);
  EXPECT_EQ(e.params.get("type", ""), "heavy");
  EXPECT_EQ(e.params.get("missing", "fallback"), "fallback");
  EXPECT_EQ(e.params.get("where", Vector3()), Vector3(1, 2, 3));
  EXPECT_EQ(e.params.get("damage", 0.0f), 2.5f);
  EXPECT_THROW(e.params.get("damage", 0), boost::bad_any_cast);
  EXPECT_THROW(e.params.get("literal", ""), boost::bad_any_cast);
}

TEST(EventNames, TheTableInItsFixedOrder) {
  const std::vector<std::string> expected = {
      "*", "removed_entity", "created_entity", "component_removed", "scene_loaded", "scene_reset", "scene_passed",
      "trigger_first_enter", "trigger_enter", "trigger_exit", "collision_first_enter", "collision_enter",
      "collision_exit", "smash_start", "smash", "entity_smashed", "stunned", "impact", "dash", "reveal_the_hidden",
      "respawn_to_last_checkpoint", "enemy_start_dying", "enemy_dead", "enemy_on_ragdoll", "combat_ended",
      "player_dead", "pause_game", "resume_game", "invisible"};
  // COUNT must equal the table's length, and each index maps to its name in this order.
  ASSERT_EQ(static_cast<int>(expected.size()), EventNames::COUNT);
  for (int i = 0; i < EventNames::COUNT; ++i) EXPECT_EQ(EventNames::at(i), expected[static_cast<size_t>(i)]);
  // An index outside 0..COUNT-1 yields an empty string.
  EXPECT_EQ(EventNames::at(-1), "");
  EXPECT_EQ(EventNames::at(EventNames::COUNT), "");
}
