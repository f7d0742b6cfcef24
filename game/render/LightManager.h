#pragma once
// Every light of the level by name, sorted into directional, point and
// shadow-casting lists; refits the shadow casters once per frame and gives a
// level without a main light one, read from data/lights/<scene>_main_light.xml.
#include <map>
#include <string>
#include <vector>

class Event;
class LightComp;

class LightManager {
 public:
  /// The manager, built on first use.
  static LightManager& get();
  /// Scene boot: enabled, debug lights off, listens for "scene_loaded".
  void init();
  /// Per frame: refits every shadow caster, in list order.
  void update();
  /// Scene unload: forgets every light (the entities go with the level).
  void clear();
  /// Stores the light under the name (replacing) and enters it in its lists.
  void addLight(const std::string& name, LightComp* light);
  /// Forgets the light wherever it is listed (a light that goes away calls it).
  void removeLight(const LightComp* light);
  /// The light stored under the name, or null.
  LightComp* findLight(const std::string& name) const;
  /// The light named "main_light", else the first directional light, else null.
  LightComp* getMainLight() const;
  /// Creates, registers and initialises the "main_light" entity from the scene's light file.
  LightComp* createMainLight(const std::string& sceneName);
  /// What "scene_loaded" does: a main light for the scene when it has none.
  void onSceneLoaded(const std::string& sceneName);
  /// The point lights.
  const std::vector<LightComp*>& getPointLights() const { return pointLights_; }
  /// The directional lights.
  const std::vector<LightComp*>& getDirectionalLights() const { return directionalLights_; }
  /// The shadow casters.
  const std::vector<LightComp*>& getShadowCasters() const { return shadowCasters_; }
  /// Whether update runs.
  bool isEnabled() const { return enabled_; }
  /// The script switch "debugLights".
  bool debugLights = false;

 private:
  LightManager() = default;
  static void removeFrom(std::vector<LightComp*>& list, const LightComp* light);

  bool enabled_ = false;
  std::map<std::string, LightComp*> lights_;
  std::vector<LightComp*> directionalLights_;
  std::vector<LightComp*> pointLights_;
  std::vector<LightComp*> shadowCasters_;
};
