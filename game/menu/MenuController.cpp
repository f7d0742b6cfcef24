#include "game/menu/MenuController.h"

#include <algorithm>

#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/ResourceName.h"
#include "game/core/SceneManager.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuScriptInterface.h"
#include "game/menu/MenuScriptManager.h"
#include "game/menu/ScreenFileHandler.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/MenuTextureManager.h"
#include "game/render/RenderUtils.h"
#include "game/render/Video.h"
#include "game/render/VideoPlayer.h"
#include "game/sound/MenuSoundPlayer.h"
#include "game/sound/MenuSounds.h"
#include "platform/base/StopSignals.h"
#include "platform/d3d9/Texture.h"

namespace {

constexpr int kActionUp = 13;
constexpr int kActionDown = 14;
constexpr int kActionLeft = 15;
constexpr int kActionRight = 16;
constexpr int kActionSelect = 17;
constexpr int kActionPause = 18;

struct Direction {
  int action;
  const char* callback;
};
// The order in which one press per update is looked for.
constexpr Direction kDirections[] = {{kActionDown, "onDown"},
                                     {kActionLeft, "onLeft"},
                                     {kActionUp, "onUp"},
                                     {kActionRight, "onRight"},
                                     {kActionSelect, "onSelect"}};

EffectHandle g_menuFade("menu_fade");
EffectHandle g_resolutionAdjustment("menu_resolution_adjustment");
EffectHandle g_targetResolution("menu_target_resolution");
EffectHandle g_resourceFade("resource_fade");
EffectHandle g_resourcePosition("resource_position");
EffectHandle g_resourceSize("resource_size");

float axisRatio(float a, float b) {
  const float hi = std::max(a, b);
  return hi > 0.0f ? std::min(a, b) / hi : 1.0f;
}

}  // namespace

MenuController& MenuController::get() {
  static MenuController* const instance = new MenuController;  // never destroyed: see Singleton.h
  return *instance;
}

namespace {

// A stop signal stops the script's call as any call (its report above): the script is not at
// fault, the program was asked to end, and it ends as asked (status 0).
bool endedByStop(const std::string& scriptFile, const char* when) {
  if (!platform::stopRequested()) return false;
  Log::warning("the menu script %s was stopped %s: the program is asked to end", scriptFile.c_str(), when);
  Application::quit = true;
  return true;
}

}  // namespace

MenuController::MenuController() {
  menuFade.value = 1.0f;
  menuFade.duration = 0.25f;
}

GameTimer& MenuController::global() { return globalTimer ? *globalTimer : GameTimer::get(); }

std::string MenuController::getLanguage() const {
  const std::string& language = Config::get().language;
  return language.empty() ? std::string("es") : language;
}

void MenuController::run(const std::string& name) {
  if (SLB::Script* script = MenuScriptManager::get().getScript()) script->callFunction(name.c_str());
}

void MenuController::init() {
  if (initialized) return;
  if (withSounds) soundPlayer = &startMenuSounds();
  // Without its script the menu takes no key and can start nothing: the run ends
  // instead of showing a title nobody can leave.
  if (!MenuScriptManager::get().registerClasses(scriptFile)) {
    if (endedByStop(scriptFile, "as it loaded")) return;
    Application::endWithError("the menu script " + scriptFile + " did not load (see the error above); the game cannot go on");
    return;
  }
  loadMenu();
  // The title is the script's to show: a script without its menu_onInit (an empty or cut
  // file) or one that fails in it would leave a black screen on which no key does anything.
  const SLB::Script::CallResult title = MenuScriptManager::get().getScript()->callFunction("menu_onInit");
  if (title != SLB::Script::CallResult::Done) {
    if (endedByStop(scriptFile, "in menu_onInit")) return;
    Application::endWithError("the menu script " + scriptFile +
                              (title == SLB::Script::CallResult::Missing ? " defines no menu_onInit"
                                                                         : " failed in menu_onInit (see the error above)") +
                              ", so the title cannot be shown; the game cannot go on");
    return;
  }
  const Config& config = Config::get();
  if (config.x_res > 0 && config.y_res > 0 && targetResolution.x > 0.0f && targetResolution.y > 0.0f)
    resolutionAdjustment = (targetResolution.y / targetResolution.x) /
                           (static_cast<float>(config.y_res) / static_cast<float>(config.x_res));
  else
    resolutionAdjustment = 1.0f;
  MenuTextureManager& textures = MenuTextureManager::get();
  textures.addSubfolders(textures.root);
  loadFadeResource();
  initialized = true;
}

void MenuController::update() {
  if (!initialized) return;
  if (soundPlayer) soundPlayer->update();
  // The clock's own time and delta, not the level's: the menu runs over the paused level.
  GameTimer& clock = global();
  if (closePending && clock.getClockTime() - closeRequestTime > 5.0f) {
    closeGame();
    closePending = false;
  }
  timer.update();
  CommandManager::get().update(clock.getClockTime());

  const float delta = clock.clockDelta;
  fadeOverlay.update(delta);
  for (MenuResource& r : loaded) r.update(delta);
  menuFade.update(delta);

  const float now = timer.getTime();
  const float elapsed = now - lastKeyTime;
  if (elapsed < keyInterval) return;
  prefix.clear();
  if (!screenName.empty()) prefix.append(screenName).append(1, '_');

  auto pressed = [this](int action) {
    return actionPressed ? actionPressed(action) : ControlSettings::get().isActionJustPressed(action);
  };
  if (pressed(kActionPause)) {
    carriedActions = 0;
    if (elapsed > 1.0f || lastAction != kActionPause) {
      text.assign(prefix).append("onPause");
      run(text);
      run("onPause");
      lastKeyTime = now;
      lastAction = kActionPause;
    }
    return;
  }
  if (!MenuScriptInterface::get().menuEventsEnabled) {
    carriedActions = 0;
    return;
  }
  // One action an update, in the table's order; the others pressed with it wait for the next
  // updates, so an arrow and Enter that one slow frame took in together move, then choose.
  unsigned waiting = 0;
  bool handled = false;
  for (unsigned i = 0; i < sizeof(kDirections) / sizeof(kDirections[0]); ++i) {
    const Direction& d = kDirections[i];
    if (!pressed(d.action) && (carriedActions & (1u << i)) == 0) continue;
    if (handled) {
      waiting |= 1u << i;
      continue;
    }
    run(d.callback);
    text.assign(prefix).append(d.callback);
    run(text);
    lastKeyTime = now;
    handled = true;
  }
  carriedActions = waiting;
  if (handled) return;
  if (updateScriptEnabled && now - lastUpdateTime > updateInterval) {
    const float t = now - lastUpdateTime;
    lastUpdateTime = now;
    text.assign(prefix).append("onUpdate");
    if (SLB::Script* script = MenuScriptManager::get().getScript()) script->callFunction(text.c_str(), double(t));
  }
  if (sceneLoadedPending) {
    text.assign(sceneName).append("_onSceneLoaded");
    run(text);
    MenuScriptManager::get().callWithText("onSceneLoaded", sceneName);
    sceneLoadedPending = false;
    sceneName.clear();
  }
}

void MenuController::onSceneLoaded() { onSceneLoaded(SceneManager::get().getCurrentSceneName()); }

void MenuController::onSceneLoaded(const std::string& name) {
  sceneName = name;
  sceneLoadedPending = true;
  if (name == "scene0") VideoPlayer::instance().clear();
}

void MenuController::changeScreen(const std::string& name) {
  prevScreenName = screenName;
  MenuScriptManager::get().callWithText("onLeave", prevScreenName);
  if (!prevScreenName.empty()) run(prevScreenName + "_onLeave");
  else run("onLeave");
  screenName = name;
  if (MenuScriptInterface::get().clearOnScreenChange) clearLoadedResources();
  MenuScriptManager::get().callWithText("onInit", name);
  if (!name.empty()) run(name + "_onInit");
  else run("onInit");
}

void MenuController::delayedCloseGame() {
  closePending = true;
  closeRequestTime = global().getClockTime();
}

bool MenuController::saveMenu() {
  ScreenFileHandler handler(this);
  return handler.write(screensFile);
}

bool MenuController::loadMenu() {
  ScreenFileHandler handler(this);
  // A missing file is the defaults' case; a damaged one is reported by load and kept as it is.
  return handler.load(screensFile);
}

void MenuController::closeGame() {
  saveMenu();
  if (quit)
    quit();
  else
    Application::quit = true;
}

// ---- resources

void MenuController::getDefinition(MenuResource& out, const std::string& name, int typeOverride) const {
  auto it = std::find_if(definitions.begin(), definitions.end(),
                         [&name](const MenuResource& d) { return d.name == name; });
  if (it != definitions.end()) {
    out = *it;
  } else {
    out.name = name;
    out.alias = name;
    out.resolution = targetResolution;
    out.position = Vector3(0, 0, 0);
    out.offset = Vector3(0, 0, 0);
  }
  if (typeOverride > 0) out.type = typeOverride;
}

bool MenuController::loadNamed(const char* caller, const std::string& name, int typeOverride) {
  // The name comes from the script and is joined to the texture, video or particle folder.
  if (!acceptResourceName(caller, name)) return false;
  loadWith(name, typeOverride);
  return true;
}

void MenuController::loadWith(const std::string& name, int typeOverride) {
  MenuResource record;
  getDefinition(record, name, typeOverride);
  record.load(getLanguage());
  record.restart();
  loaded.push_back(record);
}

MenuResource* MenuController::lastLoaded(const std::string& name) {
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

void MenuController::clearLoadedResources() {
  for (MenuResource& r : loaded) r.stop();
  loaded.clear();
}

void MenuController::removeResourceByName(const std::string& name) {
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    if (it->name == name) {
      loaded.erase(std::next(it).base());
      return;
    }
  }
}

void MenuController::removeResourceByNamePattern(const std::string& pattern) {
  loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                              [&pattern](const MenuResource& r) { return r.name.find(pattern) != std::string::npos; }),
               loaded.end());
}

void MenuController::popResource() {
  if (!loaded.empty()) loaded.pop_back();
}

void MenuController::setResourcePosition(const std::string& name, float x, float y) {
  if (MenuResource* r = lastLoaded(name)) r->position = Vector3(x, y, 0);
}

void MenuController::setResourceOffset(const std::string& name, float x, float y) {
  if (MenuResource* r = lastLoaded(name)) r->offset = Vector3(x, y, 0);
}

void MenuController::setResourceResolution(const std::string& name, float x, float y) {
  if (MenuResource* r = lastLoaded(name)) {
    r->resolution.x = x;
    r->resolution.y = y;
  }
}

void MenuController::fadeinResource(const std::string& name, float seconds) {
  if (MenuResource* r = lastLoaded(name)) r->fadeInFromZero(seconds);
}

void MenuController::fadeoutResource(const std::string& name, float seconds) {
  if (MenuResource* r = lastLoaded(name)) r->fadeOutFromOne(seconds);
}

void MenuController::fadeinoutResource(const std::string& name, float in, float out) {
  if (MenuResource* r = lastLoaded(name)) r->fadeInThenOut(in, out);
}

void MenuController::fadeinInRange(int first, int last, float seconds) {
  const int end = std::min(last, getNumLoadedResources());
  for (int i = std::max(first, 0); i < end; ++i) loaded[static_cast<size_t>(i)].fade.fadeIn(seconds);
}

void MenuController::fadeoutInRange(int first, int last, float seconds) {
  const int end = std::min(last, getNumLoadedResources());
  for (int i = std::max(first, 0); i < end; ++i) loaded[static_cast<size_t>(i)].fade.fadeOut(seconds);
}

void MenuController::postProcessFadein(float seconds) {
  fadeOverlay.fadeOutFromOne(0.0f);
  fadeOverlay.fadeInFromZero(seconds);
}

void MenuController::postProcessFadeout(float seconds) {
  fadeOverlay.fadeInFromZero(0.0f);
  fadeOverlay.fadeOutFromOne(seconds);
}

void MenuController::postProcessFadeinout(float in, float out) {
  fadeOverlay.fadeOutFromOne(0.0f);
  fadeOverlay.fadeInThenOut(in, out);
}

void MenuController::postProcessFadeoutin(float out, float in) {
  fadeOverlay.fadeInFromZero(0.0f);
  fadeOverlay.fadeOutThenIn(out, in);
}

void MenuController::loadFadeResource() {
  MenuResource overlay;
  getDefinition(overlay, "black", 0);
  overlay.load(getLanguage());
  overlay.restart();
  overlay.fadeOutFromOne(0.0f);
  fadeOverlay = overlay;
}

bool MenuController::preloadPath(const std::string& path) {
  // The path comes from the script: it may name folders below the language's, never above.
  if (!acceptResourceName("menu: preloadPath", path)) return false;
  MenuTextureManager& textures = MenuTextureManager::get();
  textures.loadDirectory(textures.root + getLanguage() + "/" + path);
  return true;
}

void MenuController::preloadAllResources() { MenuTextureManager::get().loadAll(); }

void MenuController::forgetTextures() {
  MenuTextureManager::get().releaseAll();
  for (MenuResource& r : loaded) r.texture = nullptr;
  fadeOverlay.texture = nullptr;
  texturesForgotten = true;
}

void MenuController::releaseTextures() {
  forgetTextures();
  reloadTextures();
}

void MenuController::reloadTextures() {
  // Only pictures held a released texture; videos and groups are not the manager's.
  const std::string language = getLanguage();
  for (MenuResource& r : loaded)
    if (r.type == 0) r.load(language);
  if (fadeOverlay.type == 0) fadeOverlay.load(language);
  texturesForgotten = false;
}

void MenuController::findVideosAgain() {
  // A video record shows the player's video of its name, which the player deletes when it
  // restarts it (the same name loaded again, as any kind the definition makes a video),
  // removes it or clears (a scene change): each record then takes whatever the player holds
  // under its name now, or nothing.
  const VideoPlayer& player = VideoPlayer::instance();
  videoRemovalsSeen = player.getRemovalCount();
  for (MenuResource& r : loaded)
    if (r.type == 1) r.video = player.find(r.name);
  if (fadeOverlay.type == 1) fadeOverlay.video = player.find(fadeOverlay.name);
}

// ---- drawing

void MenuController::drawResource(const MenuResource& r) {
  BaseTexture* picture = nullptr;
  if (r.type == 0)
    picture = r.texture;
  else if (r.type == 1 && r.video != nullptr)
    picture = r.video->getTexture();
  // A missing picture or video draws nothing; particle groups draw with the particle layer.
  if (picture == nullptr) return;
  Effect* effect = mainEffect;
  const float position[2] = {r.position.x + r.offset.x, r.position.y + r.offset.y};
  const float size[2] = {axisRatio(r.resolution.x, targetResolution.x), axisRatio(r.resolution.y, targetResolution.y)};
  effect->SetFloat(g_resourceFade.get(effect), r.fade.value);
  effect->SetFloatArray(g_resourcePosition.get(effect), position, 2);
  effect->SetFloatArray(g_resourceSize.get(effect), size, 2);
  drawTextureFullScreen(picture, "tech_menu2d");
}

void MenuController::render() {
  if (!initialized || mainEffect == nullptr) return;
  if (texturesForgotten && d3dDevice != nullptr) reloadTextures();
  if (VideoPlayer::instance().getRemovalCount() != videoRemovalsSeen) findVideosAgain();
  Effect* effect = mainEffect;
  const float target[2] = {targetResolution.x, targetResolution.y};
  effect->SetFloat(g_menuFade.get(effect), menuFade.value);
  effect->SetFloat(g_resolutionAdjustment.get(effect), resolutionAdjustment);
  effect->SetFloatArray(g_targetResolution.get(effect), target, 2);
  for (const MenuResource& r : loaded) drawResource(r);
  drawResource(fadeOverlay);
}
