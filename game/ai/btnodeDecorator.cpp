/*
 * Ticks a decorator: a done one does nothing, and a run-once one marks itself done before ticking
 * its first child.
 */
#include "game/ai/btnodeDecorator.h"

#include "game/ai/bt.h"

void btnodeDecorator::tick(bt* tree) {
  if (done) return;
  if (runOnce) {
    done = true;
    runOnce = false;
    if (!children.empty()) children.front()->tick(tree);
    return;
  }
  if (!filter) return;
  for (Ibtnode* child : children)
    if (child->kind == BT_PRIORITY || tree->testCondition(child)) child->tick(tree);
}
