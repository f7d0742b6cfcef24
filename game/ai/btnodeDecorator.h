#pragma once
#include "game/ai/Ibtnode.h"

/// A node that runs its first child once, or every child whose condition holds.
class btnodeDecorator : public Ibtnode {
 public:
  btnodeDecorator(const std::string& name_, bool done_, bool runOnce_, bool flag_, bool filter_)
      : Ibtnode(name_), done(done_), runOnce(runOnce_), flag(flag_), filter(filter_) {}

  /// Done: nothing. Run-once: marks itself done and ticks the first child. Filter: ticks
  /// every priority child, and every other child whose condition holds.
  void tick(bt* tree) override;
  /// The done flag.
  bool isDone() const override { return done; }

  bool done;     ///< Set after a run-once decorator has run.
  bool runOnce;  ///< Run the first child on the next tick, once.
  bool flag;     ///< Kept for the tree's builders; nothing reads it.
  bool filter;   ///< Tick every child whose condition holds.
};
