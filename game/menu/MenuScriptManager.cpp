/*
 * Owns the menu's Lua state and its class registry. registerClasses binds MenuScriptInterface,
 * CommandManager and the two containers, builds the script over that registry, installs the error
 * reporter and runs the menu file. Later calls depend on that order: doString and callWithText do
 * nothing, and getLastError returns an empty text, while the script is null. doString turns C++
 * exceptions into log lines, while callWithText has no handler of its own.
 */
#include "game/menu/MenuScriptManager.h"

#include <exception>

#include "game/core/Log.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuScriptInterface.h"
#include "platform/slb/Class.h"

namespace {

// getLastError returns it by reference before a script exists, so it must outlive every caller; a
// namespace-scope constant does.
const std::string kNoError;

// Adds a fixed prefix so that menu script faults can be told apart in the log.
void reportMenuError(const std::string& text) { Log::error("menu script: %s", text.c_str()); }

}  // namespace

MenuScriptManager& MenuScriptManager::get() {
  static MenuScriptManager* const instance = new MenuScriptManager;  // never destroyed: see Singleton.h
  return *instance;
}

const std::string& MenuScriptManager::getLastError() const {
  return script ? script->getLastError() : kNoError;
}

void MenuScriptManager::doString(const std::string& text) {
  if (!script) return;
  // Catches only throws derived from std::exception and logs them with the same prefix as
  // reportMenuError; other exception types still propagate.
  try {
    script->doString(text);
  } catch (const std::exception& e) {
    Log::error("menu script: %s", e.what());
  }
}

void MenuScriptManager::callWithText(const char* name, const std::string& argument) {
  if (!script) return;
  // Unlike doString, there is no try block here, so any exception callFunction throws reaches the
  // caller.
  script->callFunction(name, argument);
}

// A second call replaces the script object, so the earlier Lua globals are lost.
bool MenuScriptManager::registerClasses(const std::string& scriptFile) {
  using MSI = MenuScriptInterface;
  // Functions bound with SLB::creates load or make something at every call (textures,
  // particles, a video, a sound, a device, a command): a script run may have only so many
  // made (Script::kDefaultCreationLimit), as a loop of them spends few instructions a turn.
  // Releasing the menu's textures loads those on screen again.
  SLB::Class<MSI>(registry, "MenuScriptController")
      .property("clearOnScreenChange", &MSI::clearOnScreenChange)
      .property("screenName", &MSI::screenName)
      .property("prevScreenName", &MSI::prevScreenName)
      .property("buttonName", &MSI::buttonName)
      .property("fxVolume", &MSI::fxVolume)
      .property("soundVolume", &MSI::soundVolume)
      .property("graphicQuality", &MSI::graphicQuality)
      .property("invMouse", &MSI::invMouse)
      .property("stencilText", &MSI::stencilText)
      .property("stencilNumber", &MSI::stencilNumber)
      .property("isSceneLoaded", &MSI::isSceneLoaded)
      .method("getString", &MSI::getString)
      .method("setString", &MSI::setString)
      .method("setFloat", &MSI::setFloat)
      .method("getFloat", &MSI::getFloat)
      .staticFunction("get", &MSI::get)
      .method("setEnabledMenuEvents", &MSI::setEnabledMenuEvents)
      .method("setEnabledGameEvents", &MSI::setEnabledGameEvents)
      .method("setUpdateFramerate", &MSI::setUpdateFramerate)
      .method("closeGame", &MSI::closeGame)
      .method("getIsPadConnected", &MSI::getIsPadConnected)
      .method("setGraphicQuality", &MSI::setGraphicQuality)
      .method("getGraphicQuality", &MSI::getGraphicQuality)
      .method("setMusicVolume", &MSI::setMusicVolume)
      .method("getMusicVolume", &MSI::getMusicVolume)
      .method("setFXVolume", &MSI::setFXVolume)
      .method("getFXVolume", &MSI::getFXVolume)
      .method("getInvMouse", &MSI::getInvMouse)
      .method("setInvMouse", &MSI::setInvMouse)
      .method("changeScreen", &MSI::changeScreen)
      .method("preloadAllResources", &MSI::preloadAllResources, SLB::creates)
      .method("preloadPath", &MSI::preloadPath, SLB::creates)
      .method("clearLoadedResources", &MSI::clearLoadedResources)
      .method("releaseMenuResources", &MSI::releaseMenuResources, SLB::creates)
      .method("popResource", &MSI::popResource)
      .method("getNumLoadedResources", &MSI::getNumLoadedResources)
      .method("fadein", &MSI::fadein)
      .method("fadeout", &MSI::fadeout)
      .method("fadeinResource", &MSI::fadeinResource)
      .method("fadeoutResource", &MSI::fadeoutResource)
      .method("fadeinoutResource", &MSI::fadeinoutResource)
      .method("fadeinInRange", &MSI::fadeinInRange)
      .method("fadeoutInRange", &MSI::fadeoutInRange)
      .method("removeResourceByName", &MSI::removeResourceByName)
      .method("removeResourceByNamePattern", &MSI::removeResourceByNamePattern)
      .method("loadResourceByName", &MSI::loadResourceByName, SLB::creates)
      .method("loadTextureByName", &MSI::loadTextureByName, SLB::creates)
      .method("loadParticleByName", &MSI::loadParticleByName, SLB::creates)
      .method("loadVideoByName", &MSI::loadVideoByName, SLB::creates)
      .method("setResourcePosition", &MSI::setResourcePosition)
      .method("setResourceOffset", &MSI::setResourceOffset)
      .method("setResourceResolution", &MSI::setResourceResolution)
      .method("saveMenu", &MSI::saveMenu)
      .method("pauseGame", &MSI::pauseGame)
      .method("resumeGame", &MSI::resumeGame)
      .method("setMinKeyInterval", &MSI::setMinKeyInterval)
      .method("playSound", &MSI::playSound, SLB::creates)
      .method("stopSound", &MSI::stopSound)
      .method("stopAllSounds", &MSI::stopAllSounds)
      .method("enableSounds", &MSI::enableSounds)
      .method("disableSounds", &MSI::disableSounds)
      .method("loadScene", &MSI::loadScene)
      .method("runCurrentInThreadAndloadScene", &MSI::runCurrentInThreadAndloadScene)
      .method("postProcessFadein", &MSI::postProcessFadein)
      .method("postProcessFadeinout", &MSI::postProcessFadeinout)
      .method("postProcessFadeout", &MSI::postProcessFadeout)
      .method("postProcessFadeoutin", &MSI::postProcessFadeoutin)
      .method("delayedCloseGame", &MSI::delayedCloseGame)
      .method("setEnableUpdateScript", &MSI::setEnableUpdateScript)
      .method("setLanguage", &MSI::setLanguage)
      .method("getLanguage", &MSI::getLanguage)
      .method("loadRenderDevice", &MSI::loadRenderDevice, SLB::creates)
      .method("clearTextureManager", &MSI::clearTextureManager, SLB::creates);

  // Only appendCommand is marked SLB::creates. clearCommands makes nothing, so it does not count
  // against the creation limit.
  SLB::Class<CommandManager>(registry, "CommandManager")
      .staticFunction("get", &CommandManager::get)
      .method("appendCommand", &CommandManager::appendCommand, SLB::creates)
      .method("clearCommands", &CommandManager::clearCommands);

  // Registered with get and set only; the values map itself is not visible to the script.
  SLB::Class<MSI::TStringContainer>(registry, "TStringContainer")
      .method("get", &MSI::TStringContainer::get)
      .method("set", &MSI::TStringContainer::set);
  SLB::Class<MSI::TFloatContainer>(registry, "TFloatContainer")
      .method("get", &MSI::TFloatContainer::get)
      .method("set", &MSI::TFloatContainer::set);

  // The script is created after every class is in the registry it is given. The reporter is set
  // before doFile, so errors in the file's first run are reported too.
  script = std::make_unique<SLB::Script>(&registry);
  script->setErrorReporter(&reportMenuError);
  // doFile's result is passed straight back. The script object stays set even when it is false, so
  // later doString calls still run.
  return script->doFile(scriptFile);
}
