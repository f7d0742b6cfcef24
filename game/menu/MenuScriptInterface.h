/*
 * One instance, reached through get, is bound to Lua by MenuScriptManager, which turns its fields
 * into script properties and its methods into script calls. The two nested containers give the
 * script keyed text and number storage that persists between calls, with entries created on demand
 * because get uses operator[].
 */
#pragma once
// The object the menu script works on ("MenuScriptController"): values only the
// script reads and writes, two switches the engine reads, and the operations
// the script reaches the engine through.
#include <map>
#include <string>

// Callers do not construct it: get hands out one heap instance that lives for the rest of the run.
class MenuScriptInterface {
 public:
  /// A map from key to text; get adds an absent key with an empty text.
  struct TStringContainer {
    // Returns a copy, so changing the result does not change the stored text.
    std::string get(const std::string& key) { return values[key]; }
    void set(const std::string& key, const std::string& value) { values[key] = value; }
    // Ordered by key; a key set twice keeps only the last value.
    std::map<std::string, std::string> values;
  };
  /// A map from key to number; get adds an absent key with 0.
  struct TFloatContainer {
    float get(const std::string& key) { return values[key]; }
    void set(const std::string& key, float value) { values[key] = value; }
    std::map<std::string, float> values;
  };

  static MenuScriptInterface& get();

  // Only setEnabledMenuEvents writes it from the script, because registerClasses does not expose
  // it as a property.
  bool menuEventsEnabled = true;
  bool clearOnScreenChange = false;
  // These three are script properties only. The setters and getters below go to Config and the
  // sound manager and leave these fields unchanged.
  int graphicQuality = 1;
  int fxVolume = 0;
  int soundVolume = 0;
  bool invMouse = false;
  bool isSceneLoaded = false;
  std::string screenName;
  std::string prevScreenName;
  TStringContainer strings;
  TFloatContainer floats;
  std::string buttonName;
  std::string stencilText;
  float stencilNumber = 0.0f;

  // Wrappers over strings and floats so the script can call them on the controller object
  // directly. They keep the same insert-on-read behaviour.
  std::string getString(const std::string& key) { return strings.get(key); }
  void setString(const std::string& key, const std::string& value) { strings.set(key, value); }
  void setFloat(const std::string& key, float value) { floats.set(key, value); }
  float getFloat(const std::string& key) { return floats.get(key); }
  void setEnabledMenuEvents(bool flag) { menuEventsEnabled = flag; }
  void setEnabledGameEvents(bool flag);
  void setUpdateFramerate(float seconds);
  void closeGame();
  bool getIsPadConnected();
  void setGraphicQuality(int quality);
  int getGraphicQuality();
  void setMusicVolume(float volume);
  float getMusicVolume();
  void setFXVolume(float volume);
  float getFXVolume();
  bool getInvMouse();
  void setInvMouse(bool flag);
  void changeScreen(const std::string& name);
  void preloadAllResources();
  void preloadPath(const std::string& path);
  void clearLoadedResources();
  void releaseMenuResources();
  void popResource();
  int getNumLoadedResources();
  void fadein(float seconds);
  void fadeout(float seconds);
  void fadeinResource(const std::string& name, float seconds);
  void fadeoutResource(const std::string& name, float seconds);
  void fadeinoutResource(const std::string& name, float in, float out);
  void fadeinInRange(int first, int last, float seconds);
  void fadeoutInRange(int first, int last, float seconds);
  void removeResourceByName(const std::string& name);
  void removeResourceByNamePattern(const std::string& pattern);
  void loadResourceByName(const std::string& name);
  bool loadTextureByName(const std::string& name);
  bool loadParticleByName(const std::string& name);
  bool loadVideoByName(const std::string& name);
  void setResourcePosition(const std::string& name, float x, float y);
  void setResourceOffset(const std::string& name, float x, float y);
  void setResourceResolution(const std::string& name, float x, float y);
  void saveMenu();
  void pauseGame();
  void resumeGame();
  void setMinKeyInterval(float seconds);
  void playSound(const std::string& name);
  void stopSound(const std::string& name);
  void stopAllSounds();
  void enableSounds();
  void disableSounds();
  void loadScene(int index);
  void runCurrentInThreadAndloadScene(int index);
  void postProcessFadein(float seconds);
  void postProcessFadeinout(float in, float out);
  void postProcessFadeout(float seconds);
  void postProcessFadeoutin(float out, float in);
  void delayedCloseGame();
  void setEnableUpdateScript(bool flag);
  void setLanguage(const std::string& language);
  std::string getLanguage();
  void loadRenderDevice(int mode);
  void clearTextureManager();
};
