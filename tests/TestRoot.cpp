// Linked into every test program. The tests read the repository's data/ by relative names,
// as the game does from the repository root: the program goes there before any test runs,
// so it finds the data wherever it is started from (ctest starts it there too). And a run
// in which every test that ran was skipped (data not generated, no X server) does not end
// as a pass: it ends with status 77, which ctest reports as skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

class EverySkipped : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest& run) override {
    if (run.test_to_run_count() == 0 || run.skipped_test_count() != run.test_to_run_count()) return;
    std::fprintf(stderr, "every test of this run was skipped (%d); nothing was tested\n", run.skipped_test_count());
    std::fflush(nullptr);
    std::_Exit(77);
  }
};

const bool g_ready = [] {
  if (chdir(NERITH_SOURCE_DIR) != 0) std::perror("cannot go to the repository root " NERITH_SOURCE_DIR);
  testing::UnitTest::GetInstance()->listeners().Append(new EverySkipped);
  return true;
}();

}  // namespace
