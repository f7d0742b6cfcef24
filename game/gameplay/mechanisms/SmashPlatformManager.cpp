/*
 * Reads the current scene's smash_platforms.xml into two lists through the SerializerWrapper
 * callbacks. Once the scene has loaded, it turns each listed source entity into a glowing smash
 * platform. onStartElement fills sources and listeners, and loadList empties both before each
 * read. setUpSources gives each source entity a sound and a SmasheablePlatformController, and save
 * writes both lists back.
 */
#include "game/gameplay/mechanisms/SmashPlatformManager.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/SceneManager.h"
#include "game/gameplay/mechanisms/SmasheablePlatformController.h"
#include "game/render/RenderManager.h"
#include "game/sound/SoundComp.h"

namespace {
std::string defaultPath() {
  // The path depends on the scene current at the call: a scene named level1 gives
  // data/scenes/level1/smash_platforms.xml.
  return "data/scenes/" + SceneManager::get().getCurrentSceneName() + "/smash_platforms.xml";
}
}  // namespace

bool SmashPlatformManager::loadList(const std::string& path) {
  // Both lists are cleared before reading, so loading again replaces their contents rather than
  // appending.
  sources.clear();
  listeners.clear();
  return load(path);
}

void SmashPlatformManager::onSceneLoaded() {
  // An empty or missing list makes no platforms.
  loadList(defaultPath());
  // The result of loadList is not checked; setUpSources acts on whatever the lists hold after the
  // read.
  setUpSources();
}

void SmashPlatformManager::setUpSources() {
  if (sources.empty()) return;
  for (const Source& source : sources) {
    Entity* entity = EntityManager::get().getEntityByName(source.name);
    if (entity == nullptr) {
      // errorOnce is given a key made from the source's name, so each missing name has its own
      // report.
      Log::errorOnce("smash_source:" + source.name, "%s: smash_source \"%s\" names no entity; skipped",
                     getFileName().c_str(), source.name.c_str());
      continue;
    }
    // An entity that already has a controller, for example one listed twice, is left alone and
    // never gets a second controller.
    if (entity->getComponent<SmasheablePlatformController>() != nullptr) {
      Log::errorOnce("smash_source_twice:" + source.name, "%s: smash_source \"%s\" is already a smash platform; skipped",
                     getFileName().c_str(), source.name.c_str());
      continue;
    }
    // An entity takes one sound component: one it already has plays the glow's sound too.
    SoundComp* sound = entity->getComponent<SoundComp>();
    if (sound == nullptr) {
      sound = new SoundComp(source.name + "_sounds");
      // A component the entity refuses is still owned here and deleted; the platform is then set
      // up without a glow sound.
      if (!entity->addComponent(sound)) {
        delete sound;
        sound = nullptr;
      }
    }
    // The sound is added to whichever component was found or made; the controller plays it by the
    // name "glow_symbol".
    if (sound != nullptr) sound->addSound("glow_symbol", 0, "data/audio/", false);
    SmasheablePlatformController* controller = new SmasheablePlatformController;
    // A refused controller is deleted in the same way, and that entity is skipped.
    if (!entity->addComponent(controller)) {
      delete controller;
      continue;
    }
    // The controller's preRender reapplies the glow texture on every frame, so this channel is the
    // one used at draw time.
    controller->setGlowChannel(source.glowChannel);
  }
  // One refresh runs after all controllers have changed their meshes' techniques.
  RenderManager::get().refreshItemTechniques();
}

void SmashPlatformManager::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "smash_source") {
    // Missing attributes give an empty name and channel 3, which matches Source's default.
    sources.push_back({atts.getString("name", ""), atts.getInt("glowChannel", 3)});
  } else if (elem == "smash_listener") {
    listeners.push_back({atts.getString("name", ""), atts.getString("source", "")});
  }
}

void SmashPlatformManager::onEndElement(const std::string&) {}

void SmashPlatformManager::save(const std::string& name) {
  // The target file is the given name, else the file last loaded, else the scene's default path.
  std::string path = name.empty() ? fileName : name;
  if (path.empty()) path = defaultPath();
  openFile(path);
  // One root holds both lists, so the file is a well-formed document.
  openElement("smash_platforms", false);
  openElement("smash_sources", false);
  for (const Source& source : sources) {
    openElement("smash_source", true);
    writeString("name", source.name);
    writeInt("glowChannel", source.glowChannel);
    closeElement();
  }
  closeElement();
  openElement("smash_listeners", false);
  for (const Listener& listener : listeners) {
    openElement("smash_listener", true);
    writeString("name", listener.name);
    writeString("source", listener.source);
    closeElement();
  }
  closeElement();
  closeElement();
  closeFile();
}
