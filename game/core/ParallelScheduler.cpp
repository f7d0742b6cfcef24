#include "game/core/ParallelScheduler.h"


void ParallelScheduler::start() {
  if (control_) return;
  // The default worker stack size is kept: the old start-up passed a 2-byte
  // stack size, which no thread can run with.
  control_ = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, kThreads);
}
