/*
 * Tests the singleton templates and two singletons built on them. One test runs in a child process
 * that uses four managers and then calls exit, while a log file records each destructor that runs,
 * showing that exit runs the global's destructor but no manager's. The others check that get
 * returns one instance, that the parallel scheduler's thread limit is set only by its first start,
 * and how the properties registry handles a repeated name and a removed object.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "game/core/ParallelScheduler.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/Singleton.h"

namespace {

// Holds the process id so separate runs do not share one log file.
std::string g_logPath;

// Appends and closes at each call so the text is on disk even when the process ends right after; a
// file that does not open is skipped.
void note(const char* what) {
  std::FILE* f = std::fopen(g_logPath.c_str(), "a");
  if (!f) return;
  std::fputs(what, f);
  std::fputc(' ', f);
  std::fclose(f);
}

struct EarlyManager : Singleton<EarlyManager> {
  ~EarlyManager() { note("~Early"); }
};
struct MiddleManager : Singleton<MiddleManager> {
  ~MiddleManager() { note("~Middle"); }
};
struct LateManager : Singleton<LateManager> {
  ~LateManager() { note("~Late"); }
};
struct InputLike : PersistentSingleton<InputLike> {
  ~InputLike() { note("~Input"); }
};

// A global built before main, like the game object: destroyed after every
// manager that was first used during play.
struct GlobalLike {
  // active is set only inside the child process, so the parent's own destructor at the end of the
  // test run writes nothing.
  ~GlobalLike() {
    if (active) note("~Global");
  }
  bool active = false;
} g_global;

// Managers end in the game's stated order, never by static destruction: exit()
// destroys the globals only, and none of them finds a manager gone.
TEST(Singletons, ExitDestroysGlobalsButNeverAManager) {
  g_logPath = "/tmp/nerith_exit_order_" + std::to_string(getpid());
  std::remove(g_logPath.c_str());
  // EXPECT_EXIT runs the block in a child process and needs exit code 0; the empty pattern accepts
  // any stderr output.
  EXPECT_EXIT(
      {
        g_global.active = true;
        EarlyManager::get();
        InputLike::get();
        MiddleManager::get();
        LateManager::get();
        EarlyManager::get();  // a second call builds nothing new
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(g_logPath);
  const std::string order((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the global's destructor ran; none of the four managers, the persistent one included, was
  // destroyed by exit.
  EXPECT_EQ(order, "~Global ");
  std::remove(g_logPath.c_str());
}

TEST(Singletons, AccessorReturnsOneInstance) {
  EXPECT_EQ(&MiddleManager::get(), &MiddleManager::get());
  EXPECT_EQ(&InputLike::get(), &InputLike::get());
}

// The scheduler is shared by the whole process, so the first check holds only if nothing in this
// run has started it yet; the second start must leave TBB's max_allowed_parallelism at kThreads.
TEST(ParallelScheduler, FirstStartSetsTheLimitLaterStartsKeepIt) {
  ParallelScheduler& s = ParallelScheduler::get();
  EXPECT_FALSE(s.isStarted());
  s.start();
  EXPECT_TRUE(s.isStarted());
  const size_t first = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  EXPECT_EQ(first, static_cast<size_t>(ParallelScheduler::kThreads));
  s.start();
  EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), first);
}

struct Props : SerializerWrapper {
  void onStartElement(const std::string&, const AttributeMap&) override {}
  void onEndElement(const std::string&) override {}
  void save(const std::string&) override {}
};

// A later add under the same name replaces the earlier object, and remove drops every name that
// points at the object, here both "smash_platform" and "alias"; unknown names give null.
TEST(PropertiesRegistry, LaterAddReplacesAndRemoveForgetsTheObject) {
  PropertiesRegistry& r = PropertiesRegistry::get();
  Props first, second;
  r.add("smash_platform", &first);
  r.add("smash_platform", &second);
  r.add("alias", &second);
  EXPECT_EQ(r.get("smash_platform"), &second);
  r.remove(&second);
  EXPECT_EQ(r.get("smash_platform"), nullptr);
  EXPECT_EQ(r.get("alias"), nullptr);
  EXPECT_EQ(r.get("never"), nullptr);
}

}  // namespace
