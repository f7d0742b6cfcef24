/*
 * Implements the operations the menu script calls, mostly by forwarding to the menu controller,
 * the config, the sound manager, the event dispatcher and the scene manager. Several setters write
 * engine state directly, such as config fields and controller intervals, so the value takes effect
 * wherever those objects are read. Sound and language calls first check the name with
 * acceptResourceName and return without acting when it is refused. Sound calls also do nothing
 * when the controller has no sound player. Recreating the render device is followed by releasing
 * and reloading the menu's textures.
 */
#include "game/menu/MenuScriptInterface.h"

#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/ResourceName.h"
#include "game/core/SceneManager.h"
#include "game/menu/MenuController.h"
#include "game/render/RenderUtils.h"
#include "game/sound/MenuSoundPlayer.h"
#include "game/sound/SoundManager.h"

namespace {
// Shorthand for the controller singleton that most operations below forward to.
MenuController& menu() { return MenuController::get(); }
}  // namespace

MenuScriptInterface& MenuScriptInterface::get() {
  // A function-local static is built on the first call and is the same object for every later
  // call.
  static MenuScriptInterface* const instance = new MenuScriptInterface;  // never destroyed: see Singleton.h
  return *instance;
}

void MenuScriptInterface::setEnabledGameEvents(bool flag) {
  if (flag) EventDispatcher::get().enable();
}
// Stored as the controller's updateInterval; the script passes a number of seconds, not a rate.
void MenuScriptInterface::setUpdateFramerate(float seconds) { menu().updateInterval = seconds; }
void MenuScriptInterface::closeGame() { menu().closeGame(); }
bool MenuScriptInterface::getIsPadConnected() { return ControlSettings::get().isPadConnected(); }
// Writes Config directly. The graphicQuality field on this object is a separate script-side value
// that this call does not touch.
void MenuScriptInterface::setGraphicQuality(int quality) { Config::get().graphicQuality = quality; }
int MenuScriptInterface::getGraphicQuality() { return Config::get().graphicQuality; }
// Volumes live in the sound manager. The integer fxVolume and soundVolume fields on this object
// are not updated here.
void MenuScriptInterface::setMusicVolume(float volume) { SoundManager::get().setMusicVolume(volume); }
float MenuScriptInterface::getMusicVolume() { return SoundManager::get().getMusicVolume(); }
void MenuScriptInterface::setFXVolume(float volume) { SoundManager::get().setFxVolume(volume); }
float MenuScriptInterface::getFXVolume() { return SoundManager::get().getFxVolume(); }
// Reads and writes Config::inverted, not the invMouse field on this object.
bool MenuScriptInterface::getInvMouse() { return Config::get().inverted; }
void MenuScriptInterface::setInvMouse(bool flag) { Config::get().inverted = flag; }
void MenuScriptInterface::changeScreen(const std::string& name) { menu().changeScreen(name); }
void MenuScriptInterface::preloadAllResources() { menu().preloadAllResources(); }
void MenuScriptInterface::preloadPath(const std::string& path) { menu().preloadPath(path); }
void MenuScriptInterface::clearLoadedResources() { menu().clearLoadedResources(); }
// Same call as clearTextureManager: both release the controller's textures.
void MenuScriptInterface::releaseMenuResources() { menu().releaseTextures(); }
void MenuScriptInterface::popResource() { menu().popResource(); }
int MenuScriptInterface::getNumLoadedResources() { return menu().getNumLoadedResources(); }
void MenuScriptInterface::fadein(float seconds) { menu().fadein(seconds); }
void MenuScriptInterface::fadeout(float seconds) { menu().fadeout(seconds); }
void MenuScriptInterface::fadeinResource(const std::string& name, float seconds) {
  menu().fadeinResource(name, seconds);
}
void MenuScriptInterface::fadeoutResource(const std::string& name, float seconds) {
  menu().fadeoutResource(name, seconds);
}
void MenuScriptInterface::fadeinoutResource(const std::string& name, float in, float out) {
  menu().fadeinoutResource(name, in, out);
}
void MenuScriptInterface::fadeinInRange(int first, int last, float seconds) {
  menu().fadeinInRange(first, last, seconds);
}
void MenuScriptInterface::fadeoutInRange(int first, int last, float seconds) {
  menu().fadeoutInRange(first, last, seconds);
}
void MenuScriptInterface::removeResourceByName(const std::string& name) { menu().removeResourceByName(name); }
void MenuScriptInterface::removeResourceByNamePattern(const std::string& pattern) {
  menu().removeResourceByNamePattern(pattern);
}
void MenuScriptInterface::loadResourceByName(const std::string& name) { menu().loadResourceByName(name); }
bool MenuScriptInterface::loadTextureByName(const std::string& name) { return menu().loadTextureByName(name); }
bool MenuScriptInterface::loadParticleByName(const std::string& name) { return menu().loadParticleByName(name); }
bool MenuScriptInterface::loadVideoByName(const std::string& name) { return menu().loadVideoByName(name); }
void MenuScriptInterface::setResourcePosition(const std::string& name, float x, float y) {
  menu().setResourcePosition(name, x, y);
}
void MenuScriptInterface::setResourceOffset(const std::string& name, float x, float y) {
  menu().setResourceOffset(name, x, y);
}
void MenuScriptInterface::setResourceResolution(const std::string& name, float x, float y) {
  menu().setResourceResolution(name, x, y);
}
void MenuScriptInterface::saveMenu() { menu().saveMenu(); }
// Pause and resume go out as events through the dispatcher rather than as direct calls, so any
// listener for these event names reacts.
void MenuScriptInterface::pauseGame() { EventDispatcher::get().sendEvent(Event(EventNames::PAUSE_GAME)); }
void MenuScriptInterface::resumeGame() { EventDispatcher::get().sendEvent(Event(EventNames::RESUME_GAME)); }
void MenuScriptInterface::setMinKeyInterval(float seconds) { menu().keyInterval = seconds; }
void MenuScriptInterface::playSound(const std::string& name) {
  // A name refused by acceptResourceName ends the call before the sound player is reached. The
  // first argument labels the caller.
  if (!acceptResourceName("menu: playSound", name)) return;
  // soundPlayer may be null, and then the call does nothing.
  if (MenuSoundPlayer* p = menu().soundPlayer) p->playSound(name);
}
void MenuScriptInterface::stopSound(const std::string& name) {
  if (!acceptResourceName("menu: stopSound", name)) return;
  if (MenuSoundPlayer* p = menu().soundPlayer) p->stopSound(name);
}
void MenuScriptInterface::stopAllSounds() {
  if (MenuSoundPlayer* p = menu().soundPlayer) p->stopAllSounds();
}
void MenuScriptInterface::enableSounds() {
  if (MenuSoundPlayer* p = menu().soundPlayer) p->enableSounds();
}
void MenuScriptInterface::disableSounds() {
  if (MenuSoundPlayer* p = menu().soundPlayer) p->disableSounds();
}
void MenuScriptInterface::loadScene(int index) { SceneManager::get().changeScene(index); }
void MenuScriptInterface::runCurrentInThreadAndloadScene(int index) { SceneManager::get().changeSceneThreaded(index); }
void MenuScriptInterface::postProcessFadein(float seconds) { menu().postProcessFadein(seconds); }
void MenuScriptInterface::postProcessFadeinout(float in, float out) { menu().postProcessFadeinout(in, out); }
void MenuScriptInterface::postProcessFadeout(float seconds) { menu().postProcessFadeout(seconds); }
void MenuScriptInterface::postProcessFadeoutin(float out, float in) { menu().postProcessFadeoutin(out, in); }
void MenuScriptInterface::delayedCloseGame() { menu().delayedCloseGame(); }
void MenuScriptInterface::setEnableUpdateScript(bool flag) { menu().updateScriptEnabled = flag; }
void MenuScriptInterface::setLanguage(const std::string& language) {
  // The language names the menu's texture folder and every picture's variant.
  if (!acceptResourceName("menu: setLanguage", language)) return;
  Config::get().language = language;
}
std::string MenuScriptInterface::getLanguage() { return menu().getLanguage(); }
void MenuScriptInterface::loadRenderDevice(int mode) {
  // Order matters: the device is recreated first, then the controller's textures are released and
  // its fade resource is reloaded, so both are built after the new device exists.
  recreateDevice(mode);
  menu().releaseTextures();
  menu().loadFadeResource();
}
void MenuScriptInterface::clearTextureManager() { menu().releaseTextures(); }
