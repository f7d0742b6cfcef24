#include "game/menu/MenuScriptManager.h"

#include <exception>

#include "game/core/Log.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuScriptInterface.h"
#include "platform/slb/Class.h"

namespace {

const std::string kNoError;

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
  try {
    script->doString(text);
  } catch (const std::exception& e) {
    Log::error("menu script: %s", e.what());
  }
}

void MenuScriptManager::callWithText(const char* name, const std::string& argument) {
  if (!script) return;
  script->callFunction(name, argument);
}

bool MenuScriptManager::registerClasses(const std::string& scriptFile) {
  using MSI = MenuScriptInterface;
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
      .method("preloadAllResources", &MSI::preloadAllResources)
      .method("preloadPath", &MSI::preloadPath)
      .method("clearLoadedResources", &MSI::clearLoadedResources)
      .method("releaseMenuResources", &MSI::releaseMenuResources)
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
      .method("loadResourceByName", &MSI::loadResourceByName)
      .method("loadTextureByName", &MSI::loadTextureByName)
      .method("loadParticleByName", &MSI::loadParticleByName)
      .method("loadVideoByName", &MSI::loadVideoByName)
      .method("setResourcePosition", &MSI::setResourcePosition)
      .method("setResourceOffset", &MSI::setResourceOffset)
      .method("setResourceResolution", &MSI::setResourceResolution)
      .method("saveMenu", &MSI::saveMenu)
      .method("pauseGame", &MSI::pauseGame)
      .method("resumeGame", &MSI::resumeGame)
      .method("setMinKeyInterval", &MSI::setMinKeyInterval)
      .method("playSound", &MSI::playSound)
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
      .method("loadRenderDevice", &MSI::loadRenderDevice)
      .method("clearTextureManager", &MSI::clearTextureManager);

  SLB::Class<CommandManager>(registry, "CommandManager")
      .staticFunction("get", &CommandManager::get)
      .method("appendCommand", &CommandManager::appendCommand)
      .method("clearCommands", &CommandManager::clearCommands);

  SLB::Class<MSI::TStringContainer>(registry, "TStringContainer")
      .method("get", &MSI::TStringContainer::get)
      .method("set", &MSI::TStringContainer::set);
  SLB::Class<MSI::TFloatContainer>(registry, "TFloatContainer")
      .method("get", &MSI::TFloatContainer::get)
      .method("set", &MSI::TFloatContainer::set);

  script = std::make_unique<SLB::Script>(&registry);
  script->setErrorReporter(&reportMenuError);
  return script->doFile(scriptFile);
}
