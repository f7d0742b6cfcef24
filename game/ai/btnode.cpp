/*
 * Ticks a plain node by its kind: random picks one child by weight, sequence hands the tick to its
 * first child, priority ticks the first child whose condition holds, and action runs the node's
 * action. Where the next tick starts is set on the tree: an unfinished action stays current, and a
 * finished one moves on along the nearest sequence's sibling chain.
 */
#include "game/ai/btnode.h"

#include <cassert>

#include "game/ai/bt.h"
#include "game/core/GameTimer.h"
#include "platform/base/Random.h"

void Ibtnode::tick(bt*) {}

void btnode::tick(bt* tree) {
  switch (kind) {
    case BT_RANDOM:
      tickRandom(tree);
      break;
    case BT_SEQUENCE:
      assert(!children.empty() && "sequence without children");
      if (!children.empty()) children.front()->tick(tree);
      break;
    case BT_PRIORITY:
      tickPriority(tree);
      break;
    case BT_ACTION:
      tickAction(tree);
      break;
    default:
      break;
  }
}

int btnode::pickChild(int target) const {
  const int n = static_cast<int>(children.size());
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    int w = children[i]->weight;
    // Example with three children of weight 0: 33, 66 and 100, giving bands (0,33], (33,99] and
    // (99,199]; a target of 50 picks index 1.
    if (w == 0) w = static_cast<int>(static_cast<double>(i + 1) / n * 100.0);
    if (sum < target && target <= sum + w) return i;
    sum += w;
  }
  return -1;
}

void btnode::tickRandom(bt* tree) {
  const int seconds = static_cast<int>(GameTimer::get().getTime());
  const unsigned start = static_cast<unsigned>(counter) + static_cast<unsigned>(seconds);
  ++counter;
  platform::srand(start);
  // Reseeded at every draw from counter plus whole seconds, so two draws in the same second still
  // start differently; the target is 10, 20 up to 90.
  const int target = (platform::rand() % 9 + 1) * 10;
  const int pick = pickChild(target);
  if (pick >= 0) {
    children[static_cast<size_t>(pick)]->tick(tree);
    return;
  }
  // The weights did not reach the target: the node behaves as a priority node.
  tickPriority(tree);
}

void btnode::tickPriority(bt* tree) {
  for (Ibtnode* child : children) {
    if (tree->testCondition(child)) {
      child->tick(tree);
      break;
    }
  }
  if (parent != nullptr && tree->getCurrentNode() == nullptr && parent->kind == BT_SEQUENCE &&
      nextSibling != nullptr)
    tree->setCurrentNode(nextSibling);
}

void btnode::tickAction(bt* tree) {
  if (tree->runAction(this) == 0) {
    tree->setCurrentNode(this);
    return;
  }
  // Done: resume at the next step of the nearest enclosing sequence, or at the root.
  for (Ibtnode* n = this; n->parent != nullptr; n = n->parent) {
    if (n->parent->kind == BT_SEQUENCE && n->nextSibling != nullptr) {
      tree->setCurrentNode(n->nextSibling);
      return;
    }
  }
  tree->setCurrentNode(static_cast<Ibtnode*>(nullptr));
}
