#pragma once
// One Lua state with the classes of a Manager. The state is opened on first use
// with only the libraries game scripts need (base without dofile and loadfile,
// string without dump, table, math: scripts come with data, so they reach no
// files, no processes and no other modules; load and loadstring take text only,
// as a precompiled chunk can reach any memory), the global table "SLB" (the classes, and
// "using" to copy a table's fields into the globals) and a "print" that writes
// to standard output. Every run is a protected call: an error never leaves
// this class; it is kept as the last error (with a traceback) and reported.
// Each run is bounded: a call that executes more than its instruction budget,
// runs longer than its time limit, has the engine make more than its creation
// limit of things, or a state that asks for more than its memory limit, is
// stopped with an error and the program goes on; so is a run under way when the
// program is asked to stop (SIGINT, SIGTERM). Pattern matching and finalizers
// count on the same budget, and a run started from inside another (a script
// calling the engine, which calls back into the script) shares the outer run's
// budget, time and creations. A stopped run stays stopped until it ends: its
// pcalls and xpcalls hand the stop on, and an xpcall's message handler is not
// called for it.
//
// A loop that calls into the engine spends a few instructions a turn while the
// engine may spend milliseconds and megabytes, so the time, the creations and
// the stop request are looked at both by the count hook and after every call of
// a bound function: a run of slow engine calls ends within one call of its limit.
#include <functional>
#include <string>

#include <lua.hpp>

namespace SLB {

class Manager;

class Script {
 public:
  /// Receives the text of each error as it is stored.
  using ErrorReporter = std::function<void(const std::string&)>;

  /// What a call of a global function by name came to.
  enum class CallResult { Done, Missing, Failed };

  /// A script over the classes of manager (none when null); the state opens on first use.
  explicit Script(const Manager* manager);
  /// Closes the state; objects that Lua owns are freed.
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  /// The Lua state, opened now if it was not yet; null when it could not be opened.
  lua_State* getState();

  /// Runs a Lua file in protected mode; false (and the error stored) when it fails.
  bool doFile(const std::string& path);
  /// Runs "--" + hint + "\n" + code in protected mode, so the chunk's first line names its origin.
  bool doString(const std::string& code, const std::string& hint = "[SLB]");
  /// Calls the global function `name` with no arguments, without compiling any text;
  /// a failing one stores and reports an error, a missing one is silently Missing.
  CallResult callFunction(const char* name);
  /// The same with one text argument, handed over as a Lua string (never compiled as code).
  CallResult callFunction(const char* name, const std::string& argument);
  /// The same with one number argument.
  CallResult callFunction(const char* name, double argument);

  /// Instructions one run (a file, a string or a call) may execute before it is stopped.
  void setInstructionBudget(long long instructions) { limits.budget = instructions; }
  /// Wall time one run may take, the engine's work for it included.
  void setTimeLimit(double seconds);
  /// Things one run may have the engine make (calls of functions bound as creating ones).
  void setCreationLimit(int count) { limits.creationLimit = count; }
  /// The monotonic clock the time limit reads, in nanoseconds (tests step their own).
  using Clock = long long (*)();
  void setClock(Clock clock) { limits.clock = clock; }
  /// Asked whenever the bounds are looked at: true stops the run under way. By default,
  /// whether a stop signal arrived (platform::stopRequested), which the main loop then
  /// answers as the menu's quit.
  using StopQuery = bool (*)();
  void setStopQuery(StopQuery query) { limits.stopQuery = query; }
  /// The time limit of every script made from now on (the game's NERITH_SCRIPT_SECONDS).
  static void setDefaultTimeLimit(double seconds);
  /// Bytes the state may hold; an allocation past it fails as Lua's out-of-memory error.
  void setMemoryLimit(size_t bytes) { limits.memoryCap = bytes; }
  /// Bytes the state holds now.
  size_t getMemoryInUse() const { return limits.memoryUsed; }

  /// The binder's look at the bounds after each call of a bound function in L (created:
  /// the function makes something in the engine); raises the stop as a Lua error when the
  /// run is over a bound. Nothing for a state that no Script opened or outside a run.
  static void afterEngineCall(lua_State* L, bool created);

  /// A bound function's refusal of what a script handed it (a number that is not finite):
  /// one line through the error reporter, after the place of the script code that made the
  /// call; not stored as the last error, since the call does nothing and the run goes on. A
  /// run tells its first kToldRefusals so, and how many more there were in one line at its end.
  static void refuseCall(lua_State* L, const std::string& text);

  /// "file:line" of the script code under way (its innermost function with a line), for an
  /// engine function that reports on the script's behalf; empty outside a run.
  std::string where();

  /// The text of the last error, empty when none happened yet.
  const std::string& getLastError() const { return lastError; }
  /// Forgets the last error.
  void clearLastError() { lastError.clear(); }
  /// Replaces the reporter (the default writes to standard error); empty = silent.
  void setErrorReporter(ErrorReporter reporter) { errorReporter = std::move(reporter); }

 private:
  /// Runs job(data) protected and bounded: 1 when it returned true, 0 when false, -1 when it
  /// failed or returned a load error (stored and reported).
  int run(lua_CFunction job, void* data);
  CallResult call(const char* name, const std::string* text, const double* number);
  void storeError(std::string text);
  static int openState(lua_State* L);
  static int collect(lua_State* L);
  static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);
  static void countHook(lua_State* L, lua_Debug* ar);
  struct Limits;
  [[noreturn]] static void raiseStop(lua_State* L, Limits& limits);
  /// Notes the stop's text and the stack where it happens, the first time only.
  static void noteStop(lua_State* L, Limits& limits);
  /// The limits of a state that a Script opened.
  static Limits& limitsOf(lua_State* L);
  static int protectedCall(lua_State* L);
  static int protectedCallWithHandler(lua_State* L);
  static int guardedHandler(lua_State* L);
  /// After a protected call inside the script: a stopped run's error goes on out.
  static void passStopOn(lua_State* L);
  /// Starts a run (or joins the one under way); returns what endRun needs back.
  bool startRun();
  void endRun(bool outerRefused);
  std::string failureText(int status);

 public:
  /// The defaults: enough for a level's boot and any frame's handler many times over.
  static constexpr long long kDefaultInstructionBudget = 50'000'000;
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;
  /// The sample data's longest calls (making the player at the level's start, the title's
  /// Start) take up to a fifth of a second, half a second under the sanitizers on a machine
  /// busy with builds: ten times that stops a runaway loop of engine calls (bots at 80 ms
  /// and 1.6 MB each: some 60 of them) long before it hurts.
  static constexpr double kDefaultTimeLimit = 5.0;
  /// The sample's calls make five things at most (the title's textures); a level's start
  /// that makes each of its characters and cameras stays far below, and this many of the
  /// costliest, bots, stay under half a gigabyte.
  static constexpr int kDefaultCreationLimit = 256;
  /// Refused calls told one by one in a run: a loop of them says so without a line a turn.
  static constexpr int kToldRefusals = 8;

 private:
  /// Why the run under way was stopped, once it was: it stays stopped, so a pcall in
  /// the script cannot swallow the stop, nor a message handler of xpcall outlive it.
  enum class Stop { None, Instructions, Time, Creations, Request, Memory };
  struct Limits {
    long long budget = kDefaultInstructionBudget;
    long long spent = 0;
    long long timeLimit = 0;  // nanoseconds
    long long started = 0;    // the clock at the start of the outermost run
    Clock clock = nullptr;
    StopQuery stopQuery = nullptr;
    int creationLimit = kDefaultCreationLimit;
    int created = 0;
    size_t memoryCap = kDefaultMemoryLimit;
    size_t memoryUsed = 0;
    bool memoryRefused = false;  // an allocation failed during the current run
    Stop stopped = Stop::None;
    /// The stop as first raised: where the script was and why, and the stack then. Every
    /// later raise of the same stop repeats the text; the report is built from both.
    std::string stopText;
    std::string stopTrace;
    /// The last allocation refused: Lua tries once more after an emergency collection, and
    /// only a second refusal of the same request (or one with the collector off) is final.
    const void* refusedBlock = nullptr;
    size_t refusedSize = 0;
    lua_State* owner = nullptr;  // the state these limits bound (scripts make no threads)
    Script* script = nullptr;    // the Script they belong to
    int refusals = 0;            // calls refused in the run under way
    int depth = 0;  // runs under way: a script's call into the engine may call back into it
    /// The bound the run is over now, None when none; instructions are the hook's to count.
    Stop overrun() const;
  };
  Limits limits;

  const Manager* manager;
  lua_State* state = nullptr;
  std::string lastError;
  std::string chunk;  // reused buffer for doString
  ErrorReporter errorReporter;
};

}  // namespace SLB
