/*
 * Exercises the gameplay manager's component list through Probe components that log each update
 * and lateUpdate into one shared vector. A pass is driven by pass(), which empties the log, runs
 * one update and returns what was logged. The tests check that adds and removes are deduplicated,
 * which entries a pass updates, skips or drops, and what the COMPONENT_REMOVED event takes out.
 * Because the manager is a singleton, the fixture clears it before and after every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/GameHandler.h"

namespace {

// Entries follow call order across all probes; late updates are prefixed with "late ".
std::vector<std::string> g_calls;

// Logs its updates; may add another component or remove itself while updating.
class Probe : public Component {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  void update() override {
    g_calls.push_back(name_);
    // Clearing spawn after adding it makes the append happen once, on the first update only.
    if (spawn != nullptr) {
      GameplayManager::get().addComponent(spawn);
      spawn = nullptr;
    }
    // The name is logged before removal, so a component that leaves still shows as run in that
    // pass.
    if (leave) GameplayManager::get().removeComponent(this);
  }
  void lateUpdate() override { g_calls.push_back("late " + name_); }
  Component* spawn = nullptr;
  bool leave = false;

 private:
  std::string name_;
};

class GameplayManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    GameplayManager::get().clear();
  }
  void TearDown() override { GameplayManager::get().clear(); }
  std::vector<std::string> pass() {
    g_calls.clear();
    GameplayManager::get().update();
    return g_calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(GameplayManagerTest, AddsOnceAndRemovesOnce) {
  Probe a("a");
  GameplayManager& gm = GameplayManager::get();
  gm.addComponent(&a);
  gm.addComponent(&a);
  EXPECT_EQ(gm.getComponents().size(), 1u);
  gm.removeComponent(&a);
  gm.removeComponent(&a);
  EXPECT_TRUE(gm.getComponents().empty());
}

TEST_F(GameplayManagerTest, PassReachesAppendsAndDropsMarkedWithoutUpdatingThem) {
  Probe a("a"), b("b"), c("c"), d("d"), late("late"), self("self"), after("after");
  GameplayManager& gm = GameplayManager::get();
  a.spawn = &late;
  self.leave = true;
  for (Probe* p : {&a, &b, &c, &self, &after, &d}) gm.addComponent(p);
  b.markForRemoval();
  c.markForRemoval();
  d.deactivate();
  // b and c go without an update; self leaves during its update and "after" still runs;
  // the component a appended runs in the same pass; the inactive d stays listed.
  EXPECT_EQ(pass(), (Calls{"a", "self", "after", "late"}));
  // Order follows insertion: the appended probe comes last, after the inactive d.
  EXPECT_EQ(gm.getComponents(), (std::vector<Component*>{&a, &after, &d, &late}));
  g_calls.clear();
  gm.lateUpdate();
  // The inactive d is skipped by lateUpdate as well, and self is already gone.
  EXPECT_EQ(g_calls, (Calls{"late a", "late after", "late late"}));
  d.activate();
  EXPECT_EQ(pass(), (Calls{"a", "after", "d", "late"}));
}

TEST_F(GameplayManagerTest, ComponentRemovedDropsTheFirstEntryOfThatEntity) {
  GameplayManager& gm = GameplayManager::get();
  EventDispatcher::get().clear();
  gm.init();
  Entity seven;
  auto* x = new Probe("x");
  auto* y = new Probe("y");
  seven.addComponent("X", x);
  seven.addComponent("Y", y);
  Probe loose("loose");  // no owner: never matches
  gm.addComponent(&loose);
  gm.addComponent(x);
  gm.addComponent(y);
  Event removed(EventNames::COMPONENT_REMOVED);
  // Both x and y belong to this entity, but only x, the first listed, is expected to go.
  removed.params["id"] = static_cast<int>(seven.getId());
  EventDispatcher::get().sendEvent(removed);
  EXPECT_EQ(gm.getComponents(), (std::vector<Component*>{&loose, y}));
  Event noId(EventNames::COMPONENT_REMOVED);
  // Without an "id" parameter the event is expected to remove nothing.
  EventDispatcher::get().sendEvent(noId);
  EXPECT_EQ(gm.getComponents().size(), 2u);
  EventDispatcher::get().clear();
  gm.clear();
  EXPECT_TRUE(gm.getComponents().empty());
}

TEST_F(GameplayManagerTest, GameHandlerSwitchesItselfOff) {
  GameHandler h;
  h.init();
  // After init the handler is inactive and has not been left in the manager's list.
  EXPECT_FALSE(h.isActive());
  EXPECT_TRUE(GameplayManager::get().getComponents().empty());
}

}  // namespace
