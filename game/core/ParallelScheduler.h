#pragma once
#include <memory>

#include <tbb/global_control.h>

#include "game/core/Singleton.h"

/// Owns the task scheduler's settings for the whole process.
class ParallelScheduler : public Singleton<ParallelScheduler> {
 public:
  /// Thread count the scheduler is allowed, the main thread included.
  static constexpr int kThreads = 20;

  /// Sets up the scheduler on the first call (every level boot calls it); later calls change nothing.
  void start();
  /// True once start has run.
  bool isStarted() const { return control_ != nullptr; }

 private:
  std::unique_ptr<tbb::global_control> control_;
};
