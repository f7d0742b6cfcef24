#pragma once
// One Lua state with the classes of a Manager. The state is opened on first use
// with all standard libraries, the global table "SLB" (the classes, and
// "using" to copy a table's fields into the globals) and a "print" that writes
// to standard output. Every run is a protected call: an error never leaves
// this class; it is kept as the last error (with a traceback) and reported.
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

  /// The text of the last error, empty when none happened yet.
  const std::string& getLastError() const { return lastError; }
  /// Forgets the last error.
  void clearLastError() { lastError.clear(); }
  /// Replaces the reporter (the default writes to standard error); empty = silent.
  void setErrorReporter(ErrorReporter reporter) { errorReporter = std::move(reporter); }

 private:
  bool run(int loadStatus);
  CallResult call(const char* name, const std::string* text, const double* number);
  void storeError(std::string text);
  static int openState(lua_State* L);
  static int callByName(lua_State* L);

  const Manager* manager;
  lua_State* state = nullptr;
  std::string lastError;
  std::string chunk;  // reused buffer for doString
  ErrorReporter errorReporter;
};

}  // namespace SLB
