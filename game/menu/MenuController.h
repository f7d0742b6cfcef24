#pragma once
// The game's front end: one object for the whole run that the menu scene and
// the level both update and draw, so the same menu is the title menu and the
// pause menu. It holds no screen logic: every screen is a set of functions of
// the menu script, which the controller calls on screen changes, input
// actions, a periodic tick and scene loads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/Fader.h"
#include "game/core/GameTimer.h"
#include "game/core/Vector3.h"
#include "game/menu/MenuResource.h"

class MenuSoundPlayer;

class MenuController {
 public:
  /// Tells whether a control action (13 up .. 18 pause) started this frame.
  using ActionQuery = std::function<bool(int action)>;

  static MenuController& get();
  MenuController();

  /// Once per run: sounds, the script, the screens file, "menu_onInit()", textures, the overlay.
  void init();
  /// Once per frame (menu and level).
  void update();
  /// Draws the loaded resources, then the overlay.
  void render();
  /// A scene became current: announced to the script in a later update.
  void onSceneLoaded();
  /// The same with the scene's name given.
  void onSceneLoaded(const std::string& sceneName);

  void changeScreen(const std::string& name);
  void delayedCloseGame();
  void fadein(float seconds) { menuFade.fadeIn(seconds); }
  void fadeout(float seconds) { menuFade.fadeOut(seconds); }
  /// Writes the screens file; false (reported) when it could not be written.
  bool saveMenu();
  /// Reads the screens file into the definitions and the target resolution.
  bool loadMenu();
  /// saveMenu, then the application's quit flag.
  void closeGame();

  // Resources
  void getDefinition(MenuResource& out, const std::string& name, int typeOverride) const;
  /// The script's loaders: false (reported) for a name that is absolute or climbs out of its folder.
  void loadResourceByName(const std::string& name) { loadNamed("menu: loadResourceByName", name, -1); }
  bool loadTextureByName(const std::string& name) { return loadNamed("menu: loadTextureByName", name, 0); }
  bool loadVideoByName(const std::string& name) { return loadNamed("menu: loadVideoByName", name, 1); }
  bool loadParticleByName(const std::string& name) { return loadNamed("menu: loadParticleByName", name, 2); }
  void clearLoadedResources();
  void removeResourceByName(const std::string& name);
  void removeResourceByNamePattern(const std::string& pattern);
  void popResource();
  int getNumLoadedResources() const { return static_cast<int>(loaded.size()); }
  void setResourcePosition(const std::string& name, float x, float y);
  void setResourceOffset(const std::string& name, float x, float y);
  void setResourceResolution(const std::string& name, float x, float y);
  void fadeinResource(const std::string& name, float seconds);
  void fadeoutResource(const std::string& name, float seconds);
  void fadeinoutResource(const std::string& name, float in, float out);
  void fadeinInRange(int first, int last, float seconds);
  void fadeoutInRange(int first, int last, float seconds);
  void postProcessFadein(float seconds);
  void postProcessFadeout(float seconds);
  void postProcessFadeinout(float in, float out);
  void postProcessFadeoutin(float out, float in);
  void loadFadeResource();
  /// Loads every picture of data/menu/texture/<language>/<path>; a path that is absolute or climbs out is refused.
  bool preloadPath(const std::string& path);
  void preloadAllResources();
  /// Releases every menu texture; loaded pictures and the overlay find theirs again.
  void releaseTextures();
  /// The device went or comes back: textures are released and the records forget them until reloaded.
  void forgetTextures();
  /// The language of texture variants (the configured one, "es" when none).
  std::string getLanguage() const;

  // Settings reached by the script
  float keyInterval = 0.0625f;
  float updateInterval = 0.5f;
  bool updateScriptEnabled = false;

  // State (read by tests and the script API)
  std::vector<MenuResource> definitions;
  std::vector<MenuResource> loaded;
  MenuResource fadeOverlay;
  Fader menuFade;
  std::string screenName;
  std::string prevScreenName;
  Vector3 targetResolution{1280, 768, 0};
  float resolutionAdjustment = 0.0f;
  std::string menuName;
  MenuSoundPlayer* soundPlayer = nullptr;
  bool initialized = false;
  bool sceneLoadedPending = false;
  std::string sceneName;
  bool closePending = false;
  float closeRequestTime = 0.0f;
  int lastAction = 0;
  /// Actions pressed together with the one an update ran, one bit per entry of the order
  /// down-left-up-right-select: each runs in a later update.
  unsigned carriedActions = 0;
  float lastKeyTime = 0.0f;
  float lastUpdateTime = 0.0f;

  // Where things come from (tests point them elsewhere)
  std::string scriptFile = "data/menu/script/menuController.lua";
  std::string screensFile = "data/menu/screens/nerith.xml";
  /// The menu's own timer; tests give it a scripted clock.
  GameTimer timer;
  /// Global frame time source for fades, commands and the delayed close, read by its clock's
  /// time and delta so they run over the paused level (the global timer unless set).
  GameTimer* globalTimer = nullptr;
  /// Input actions (the control settings unless set).
  ActionQuery actionPressed;
  /// Quit flag setter (the application's unless set).
  std::function<void()> quit;
  /// Whether to make the menu's sound player at init (tests without sound turn it off).
  bool withSounds = true;

 private:
  bool loadNamed(const char* caller, const std::string& name, int typeOverride);
  void loadWith(const std::string& name, int typeOverride);
  MenuResource* lastLoaded(const std::string& name);
  void run(const std::string& text);
  void reloadTextures();
  void findVideosAgain();
  void drawResource(const MenuResource& resource);
  GameTimer& global();
  bool texturesForgotten = false;
  uint64_t videoRemovalsSeen = 0;  // the video player's removal count when the records were last checked
  std::string prefix;  // reused: screen name + "_"
  std::string text;    // reused: the callback's name
};
