/*
 * Keeps every light by name in a map and, beside it, in a directional list (type 0), a point list
 * (any other type) and a shadow-caster list, each light entered at most once per list. addLight
 * and removeLight keep the map and lists in step, and update refits the shadow casters each frame
 * once init has enabled the manager. init also subscribes to the scene-loaded event, which builds
 * a main light from the scene's light file when none is found.
 */
#include "game/render/LightManager.h"

#include <algorithm>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/SceneManager.h"
#include "game/render/LightComp.h"

LightManager& LightManager::get() {
  static LightManager manager;
  return manager;
}

void LightManager::init() {
  enabled_ = true;
  debugLights = false;
  // The handler ignores the event and reads the scene name from SceneManager at the moment it
  // fires; the listener is keyed by this manager.
  EventDispatcher::get().subscribe(
      EventNames::SCENE_LOADED, [this](Event&) { onSceneLoaded(SceneManager::get().getCurrentSceneName()); },
      listenerKey(this));
}

void LightManager::update() {
  // enabled_ starts false, so nothing is refitted before init, and clear leaves the flag as it is.
  if (!enabled_) return;
  for (LightComp* light : shadowCasters_) light->update();
}

void LightManager::clear() {
  lights_.clear();
  directionalLights_.clear();
  pointLights_.clear();
  shadowCasters_.clear();
}

void LightManager::removeFrom(std::vector<LightComp*>& list, const LightComp* light) {
  list.erase(std::remove(list.begin(), list.end(), light), list.end());
}

void LightManager::addLight(const std::string& name, LightComp* light) {
  if (light == nullptr) return;
  // A name taken over by another light drops the old one from the lists too, so
  // no list keeps a light the map no longer knows.
  auto it = lights_.find(name);
  if (it != lights_.end() && it->second != light) {
    removeFrom(directionalLights_, it->second);
    removeFrom(pointLights_, it->second);
    removeFrom(shadowCasters_, it->second);
  }
  lights_[name] = light;
  // Type 0 goes to the directional list and any other type to the point list; the find check lets
  // the same light be added again without a second entry.
  std::vector<LightComp*>& list = light->getType() != 0 ? pointLights_ : directionalLights_;
  if (std::find(list.begin(), list.end(), light) == list.end()) list.push_back(light);
  if (light->isShadowCaster() &&
      std::find(shadowCasters_.begin(), shadowCasters_.end(), light) == shadowCasters_.end())
    shadowCasters_.push_back(light);
}

void LightManager::removeLight(const LightComp* light) {
  // Every name mapped to this light is erased, since addLight can store one light under several
  // names.
  for (auto it = lights_.begin(); it != lights_.end();) it = it->second == light ? lights_.erase(it) : std::next(it);
  removeFrom(directionalLights_, light);
  removeFrom(pointLights_, light);
  removeFrom(shadowCasters_, light);
}

LightComp* LightManager::findLight(const std::string& name) const {
  auto it = lights_.find(name);
  return it == lights_.end() ? nullptr : it->second;
}

LightComp* LightManager::getMainLight() const {
  if (LightComp* main = findLight("main_light")) return main;
  return directionalLights_.empty() ? nullptr : directionalLights_.front();
}

LightComp* LightManager::createMainLight(const std::string& sceneName) {
  Entity* entity = new Entity();
  LightComp* light = new LightComp();
  light->setType(0);
  entity->addComponent<LightComp>(light);
  entity->setTag("directionallight");
  entity->setName("main_light");
  light->load("data/lights/" + sceneName + "_main_light.xml");
  EntityManager::get().addEntity(entity);
  entity->init();
  return light;
}

void LightManager::onSceneLoaded(const std::string& sceneName) {
  // The free-flight debug camera belongs to the camera builders; they create it on this event too.
  if (getMainLight() == nullptr) createMainLight(sceneName);
}
