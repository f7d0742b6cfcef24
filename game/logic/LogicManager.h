#pragma once
// The level's Lua host. At every level boot it reads the level's locations
// and the key short-cuts, registers the engine's classes, makes a fresh
// script (a new Lua state) and runs the level's two script files. Afterwards
// it runs the scene's "load_player()", the cascade's deferred commands and
// one script function per event. No script error ends the game: each is
// reported, kept as the script's last error, and the caller goes on.
#include <memory>
#include <string>

#include "game/core/Singleton.h"
#include "platform/slb/Manager.h"
#include "platform/slb/Script.h"

class LogicManager : public Singleton<LogicManager> {
 public:
  LogicManager() = default;
  /// Disconnects the core's hooks when this host connected them, so nothing calls it after exit.
  ~LogicManager();
  LogicManager(const LogicManager&) = delete;
  LogicManager& operator=(const LogicManager&) = delete;
  /// Hands the core its two script hooks: event functions are called in the level's
  /// script, and switches that core objects register reach the logic controller.
  /// Every boot does it; start-up should too, so switches registered before the first level count.
  static void installHooks();
  /// Calls the level function of that name, if a level has booted and its script loaded
  /// (the event hook's target).
  void callEventFunction(const char* name);

  /// Boots the level named sceneName: the scene calls it with the current scene's name
  /// before its managers boot.
  void boot(const std::string& sceneName);
  /// Boots the level of the scene manager's current scene (the scene's call before its managers boot).
  void onBoot();
  /// Whether both of the last boot's script files ran to their end (false before any boot).
  bool isScriptLoaded() const { return scriptLoaded; }
  /// Runs the level script's load_player(), which makes the player; false (reported,
  /// naming the script file) when the script defines none or no level has booted. A
  /// load_player that fails is reported as any script error and counts as run.
  bool loadPlayer();
  /// Runs Lua text in the level's state; false when it failed or no level has booted.
  bool doString(const std::string& code);
  /// The event hook for callers holding an event's parts: calls `name` or `name_type`,
  /// unless targetTag is "enemy".
  void onEvent(const std::string& name, const std::string& type, const std::string& targetTag);

  /// Registers the level's classes in the registry (again).
  void registerClasses();
  /// The class registry of the level's scripts.
  SLB::Manager& getRegistry() { return registry; }
  /// The current level's script, null before the first boot.
  SLB::Script* getScript() { return script.get(); }
  /// The last error of the current script, empty when none.
  const std::string& getLastError() const;
  /// Where the level's script and data files are read ("data/LUA/" unless a test says otherwise).
  void setDataFolder(const std::string& folder) { dataFolder = folder; }
  /// The folder set by setDataFolder.
  const std::string& getDataFolder() const { return dataFolder; }

 private:
  SLB::Manager registry;
  std::unique_ptr<SLB::Script> script;
  std::string dataFolder = "data/LUA/";
  std::string levelScript;  // the last boot's level script file
  std::string hookName;  // reused for every event: no allocation per call
  bool ownsHooks = false;
  bool scriptLoaded = false;
  bool scriptRefused = false;  // a file of the last boot did not load: nothing of it is called
};
