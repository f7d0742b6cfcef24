// Linked into every test program of the ThreadSanitizer build. Debian's oneTBB
// is not built for the sanitizer, so the hand-off of a parallel loop's range to
// a worker is invisible to it and reads as a race in whatever the loop body
// touches. With one thread allowed every loop runs on its caller, and the
// sanitizer watches the threads of our own (the level loading thread, the video
// decoder, the std::thread tests of the loops' bodies) instead. The effective
// limit is the smallest one alive, so the scheduler's own setting cannot lift it.
#include <tbb/global_control.h>

namespace {
tbb::global_control g_oneThread(tbb::global_control::max_allowed_parallelism, 1);
}  // namespace
