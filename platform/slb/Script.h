#pragma once
// One Lua state with the classes of a Manager. The state is opened on first use
// with only the libraries game scripts need (base without dofile and loadfile,
// string, table, math: scripts come with data, so they reach no files, no
// processes and no other modules), the global table "SLB" (the classes, and
// "using" to copy a table's fields into the globals) and a "print" that writes
// to standard output. Every run is a protected call: an error never leaves
// this class; it is kept as the last error (with a traceback) and reported.
// Each run is bounded: a call that executes more than its instruction budget,
// or a state that asks for more than its memory limit, is stopped with an
// error and the program goes on. Pattern matching and finalizers count on the
// same budget, and a run started from inside another (a script calling the
// engine, which calls back into the script) shares the outer run's budget.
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
  /// Bytes the state may hold; an allocation past it fails as Lua's out-of-memory error.
  void setMemoryLimit(size_t bytes) { limits.memoryCap = bytes; }
  /// Bytes the state holds now.
  size_t getMemoryInUse() const { return limits.memoryUsed; }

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
  /// Starts a run (or joins the one under way); returns what endRun needs back.
  bool startRun();
  void endRun(bool outerRefused);
  std::string failureText(int status);

 public:
  /// The defaults: enough for a level's boot and any frame's handler many times over.
  static constexpr long long kDefaultInstructionBudget = 50'000'000;
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;

 private:
  struct Limits {
    long long budget = kDefaultInstructionBudget;
    long long spent = 0;
    size_t memoryCap = kDefaultMemoryLimit;
    size_t memoryUsed = 0;
    bool memoryRefused = false;  // an allocation failed during the current run
    bool budgetExceeded = false;
    int depth = 0;  // runs under way: a script's call into the engine may call back into it
  };
  Limits limits;

  const Manager* manager;
  lua_State* state = nullptr;
  std::string lastError;
  std::string chunk;  // reused buffer for doString
  ErrorReporter errorReporter;
};

}  // namespace SLB
