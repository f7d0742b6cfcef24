#pragma once
#include "game/ai/Ibtnode.h"

/// A plain node: random, sequence, priority or action, by its kind.
class btnode : public Ibtnode {
 public:
  explicit btnode(const std::string& name_) : Ibtnode(name_) {}

  /// Ticks the node by its kind.
  void tick(bt* tree) override;

  /// The child a random draw with the target (10, 20, ... 90) lands on, or -1 when the
  /// weights do not reach it. A weight of 0 counts as (i + 1) / n * 100.
  int pickChild(int target) const;

  int counter = 0;  ///< Added to the whole seconds of game time as the start of each random draw.

 private:
  void tickRandom(bt* tree);
  void tickPriority(bt* tree);
  void tickAction(bt* tree);
};
