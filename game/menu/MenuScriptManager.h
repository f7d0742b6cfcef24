#pragma once
// The menu's own Lua host: one state made at menu init and kept for the whole
// run, so the menu script's globals outlive every level load. Texts run here
// never stop the game: an error is reported and kept as the script's last error.
#include <memory>
#include <string>

#include "platform/slb/Manager.h"
#include "platform/slb/Script.h"

class MenuScriptManager {
 public:
  static MenuScriptManager& get();

  /// Registers the menu's four classes, makes the script and runs the script file; false when the file did not run.
  bool registerClasses(const std::string& scriptFile);
  /// Runs text in the menu script; nothing before registerClasses.
  void doString(const std::string& text);
  /// Calls the global function `name` with one text argument, passed as a value (never compiled).
  void callWithText(const char* name, const std::string& argument);
  /// The menu's script, null before registerClasses.
  SLB::Script* getScript() { return script.get(); }
  /// The last error of the menu script, empty when none.
  const std::string& getLastError() const;
  /// Drops the script (tests start over with a fresh state).
  void reset() { script.reset(); }

 private:
  SLB::Manager registry;
  std::unique_ptr<SLB::Script> script;
};
