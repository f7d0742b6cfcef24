#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/bt.h"
#include "game/ai/btnode.h"
#include "game/core/GameTimer.h"
#include "platform/base/Random.h"

namespace {

// A tree whose actions log their names and answer from a table (default: done).
class Tree : public bt {
 public:
  btaction act(const std::string& name) {
    return [this, name]() {
      log.push_back(name);
      const auto it = running.find(name);
      return it != running.end() && it->second > 0 ? (--it->second, 0) : 1;
    };
  }
  btcondition when(bool value) {
    return [value]() { return value; };
  }
  std::vector<std::string> tickLog(int ticks) {
    log.clear();
    for (int i = 0; i < ticks; ++i) tick();
    return log;
  }
  std::vector<std::string> log;
  std::map<std::string, int> running;  // how many more ticks an action stays running
};

using Log = std::vector<std::string>;

TEST(BehaviourTree, SequenceResumesWhereTheLastTickStopped) {
  Tree t;
  t.createRoot("root", BT_SEQUENCE, nullptr, nullptr);
  t.addChild("root", "A", BT_ACTION, nullptr, t.act("A"));
  t.addChild("root", "B", BT_ACTION, nullptr, t.act("B"));
  t.running["A"] = 2;
  // A runs while it is running, then B, then the root starts again.
  EXPECT_EQ(t.tickLog(5), (Log{"A", "A", "A", "B", "A"}));
  EXPECT_EQ(t.getCurrentActionName(), "A");
}

TEST(BehaviourTree, CompletedActionClimbsToTheNearestSequenceWithANextStep) {
  // root(seq) -> [pick(priority) -> [X(cond false), Y, Z], after]
  Tree t;
  t.createRoot("root", BT_SEQUENCE, nullptr, nullptr);
  t.addChild("root", "pick", BT_PRIORITY, nullptr, nullptr);
  t.addChild("pick", "X", BT_ACTION, t.when(false), t.act("X"));
  t.addChild("pick", "Y", BT_ACTION, nullptr, t.act("Y"));  // no condition: holds
  t.addChild("pick", "Z", BT_ACTION, nullptr, t.act("Z"));
  t.addChild("root", "after", BT_ACTION, nullptr, nullptr);  // no action: done at once
  t.addChild("root", "last", BT_ACTION, nullptr, t.act("last"));
  t.tick();
  EXPECT_EQ(t.log, Log{"Y"});
  // Y has a next sibling, but its parent is no sequence: the climb goes on to "pick".
  EXPECT_EQ(t.getCurrentNode(), t.findNode("after"));
  t.tick();
  EXPECT_EQ(t.getCurrentNode(), t.findNode("last"));
  EXPECT_EQ(t.tickLog(2), (Log{"last", "Y"}));
}

TEST(BehaviourTree, RandomChildFollowsTheWeightTable) {
  struct Case {
    std::vector<int> weights;
    int target;
    int child;
  };
  const Case cases[] = {
      {{30, 70}, 30, 0},     {{30, 70}, 40, 1},     {{30, 70}, 10, 0},     {{30, 70}, 90, 1},
      {{10, 10}, 20, 1},     {{10, 10}, 30, -1},    // weights too small: nothing picked
      {{0, 0, 0}, 30, 0},    {{0, 0, 0}, 40, 1},    {{0, 0, 0}, 90, 1},    // defaults 33, 66, 100
      {{}, 50, -1},
  };
  for (const Case& c : cases) {
    btnode n("r");
    std::vector<std::unique_ptr<btnode>> kids;
    for (int w : c.weights) {
      kids.emplace_back(new btnode("k"));
      kids.back()->weight = w;
      n.children.push_back(kids.back().get());
    }
    EXPECT_EQ(n.pickChild(c.target), c.child) << "target " << c.target;
  }
}

// The draw that a random node makes on its k-th tick, at the given whole second.
int targetFor(int counter, int seconds) {
  platform::srand(static_cast<unsigned>(counter + seconds));
  return (platform::rand() % 9 + 1) * 10;
}

TEST(BehaviourTree, RandomNodeDrawsFromItsCounterAndTheGameTime) {
  Tree t;
  t.createRoot("root", BT_RANDOM, nullptr, nullptr);
  t.addWeightedChild("root", "low", BT_ACTION, nullptr, t.act("low"), 30);
  t.addWeightedChild("root", "high", BT_ACTION, nullptr, t.act("high"), 70);
  int checked = 0;
  for (int counter = 0; counter < 40; ++counter) {
    const int before = static_cast<int>(GameTimer::get().getTime());
    t.log.clear();
    t.tick();
    const int after = static_cast<int>(GameTimer::get().getTime());
    ASSERT_EQ(t.log.size(), 1u);
    if (before != after) continue;  // a second boundary passed during the tick
    EXPECT_EQ(t.log[0], targetFor(counter, before) <= 30 ? "low" : "high") << counter;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST(BehaviourTree, RandomNodeThatPicksNothingActsAsPriority) {
  Tree t;
  t.createRoot("root", BT_RANDOM, nullptr, nullptr);
  t.addWeightedChild("root", "a", BT_ACTION, t.when(false), t.act("a"), 1);
  t.addWeightedChild("root", "b", BT_ACTION, nullptr, t.act("b"), 1);
  // Targets are 10..90, above the weights' sum of 2: every tick falls through to "b".
  EXPECT_EQ(t.tickLog(3), (Log{"b", "b", "b"}));
}

TEST(BehaviourTree, Decorators) {
  Tree t;
  t.createRoot("root", BT_PRIORITY, nullptr, nullptr);
  t.addDecoratorChild("root", "once", BT_DECORATOR, nullptr, nullptr, false, true, false, false);
  t.addChild("once", "intro", BT_ACTION, nullptr, t.act("intro"));
  t.addChild("root", "rest", BT_ACTION, nullptr, t.act("rest"));
  EXPECT_TRUE(t.testCondition("once"));
  EXPECT_EQ(t.tickLog(1), Log{"intro"});
  // Done: the decorator answers false and the priority root goes on to "rest".
  EXPECT_FALSE(t.testCondition("once"));
  EXPECT_EQ(t.tickLog(2), (Log{"rest", "rest"}));

  Tree f;
  f.createRoot("root", BT_SEQUENCE, nullptr, nullptr);
  f.addDecoratorChild("root", "filter", BT_SEQUENCE, f.when(true), nullptr, false, false, false, true);
  f.addChild("filter", "yes", BT_ACTION, f.when(true), f.act("yes"));
  f.addChild("filter", "no", BT_ACTION, f.when(false), f.act("no"));
  f.addChild("filter", "prio", BT_PRIORITY, f.when(false), nullptr);  // priority children run untested
  f.addChild("prio", "inner", BT_ACTION, nullptr, f.act("inner"));
  f.addChild("filter", "also", BT_ACTION, nullptr, f.act("also"));
  f.tick();
  EXPECT_EQ(f.log, (Log{"yes", "inner", "also"}));

  Tree d;
  d.createRoot("root", BT_PRIORITY, nullptr, nullptr);
  d.addDecoratorChild("root", "spent", BT_DECORATOR, nullptr, nullptr, true, true, false, true);
  d.addChild("spent", "never", BT_ACTION, nullptr, d.act("never"));
  EXPECT_EQ(d.tickLog(2), Log{});
}

TEST(BehaviourTree, BuildingAndCurrentNodeRules) {
  Tree t;
  t.createRoot("root", BT_SEQUENCE, nullptr, nullptr);
  t.addChild("root", "A", BT_ACTION, nullptr, t.act("A"));
  t.addChild("root", "B", BT_ACTION, nullptr, t.act("B"));
  EXPECT_EQ(t.createNode("A"), nullptr);
  EXPECT_EQ(t.createDecoratorNode("B", false, false, false, false), nullptr);
  t.addAction("A", t.act("second"));  // the first registration stays
  EXPECT_EQ(t.runAction("A"), 1);
  EXPECT_EQ(t.log, Log{"A"});
  EXPECT_EQ(t.runAction("nothing"), 1);
  EXPECT_TRUE(t.testCondition("nothing"));
  t.setCurrentNode("B");
  t.setCurrentNode("not in the tree");
  EXPECT_EQ(t.getCurrentNode(), t.findNode("B"));
  EXPECT_EQ(t.tickLog(1), Log{"B"});
  t.setCurrentNode("B");
  t.clearCurrentNode();
  EXPECT_EQ(t.tickLog(1), Log{"A"});
  // A plain node of kind 4 does nothing; the next tick starts at it again.
  Tree k;
  k.createRoot("root", 4, nullptr, nullptr);
  k.addChild("root", "A", BT_ACTION, nullptr, k.act("A"));
  EXPECT_EQ(k.tickLog(2), Log{});
  k.createTree("guardian");
  EXPECT_EQ(k.getTreeName(), "guardian");
  EXPECT_FALSE(k.onMessage("processImpact", nullptr));
}

}  // namespace
