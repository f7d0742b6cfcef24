#include "game/logic/LogicManager.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/SceneManager.h"
#include "game/core/services/ScriptHooks.h"
#include "game/core/Vector3.h"
#include "game/effects/DemoRenderManager.h"
#include "game/logic/LogicController.h"
#include "game/logic/XMLLocationsParser.h"
#include "game/logic/XMLShortCutParser.h"
#include "game/sound/SoundManager.h"
#include "platform/slb/Class.h"

namespace {

const std::string kNoError;

void reportScriptError(const std::string& text) { Log::error("level script: %s", text.c_str()); }

}  // namespace

LogicManager::~LogicManager() {
  if (!ownsHooks) return;
  ScriptHooks::setEventFunctionCaller(nullptr);
  ScriptHooks::setParamRegistrar(nullptr);
}

void LogicManager::installHooks() {
  ScriptHooks::setEventFunctionCaller(
      [](const char* name, Event&) { LogicManager::get().callEventFunction(name); });
  // The core's switches belong to objects that live for the whole run (the control
  // settings, the profiler, the global dispatcher): they stay across level unloads.
  ScriptHooks::setParamRegistrar(
      [](const char* name, bool* value) { LogicController::get().registerPersistentParam(name, value); });
}

void LogicManager::callEventFunction(const char* name) {
  if (script && !scriptRefused) script->callFunction(name);
}

void LogicManager::boot(const std::string& scene) {
  installHooks();
  ownsHooks = true;
  LogicController& controller = LogicController::get();

  XMLLocationsParser locations;
  // Missing: the level has no named positions; bad: read as far as it goes.
  locations.xmlParseFileReporting(dataFolder + scene + "_positions.xml",
                                  "the positions read before the fault are used");

  // The file is read again at every boot; appending would list each pair once
  // more per level played, and a pair listed twice toggles its switch back.
  controller.clearShortCuts();
  XMLShortCutParser shortCuts;
  shortCuts.xmlParseFileReporting(dataFolder + "short_cuts.xml", "the short-cuts read before the fault are used");

  registerClasses();

  script.reset();  // the previous level's state goes with its objects
  script = std::make_unique<SLB::Script>(&registry);
  script->setErrorReporter(&reportScriptError);
  levelScript = dataFolder + scene + ".lua";
  scriptRefused = false;
  const bool levelRead = script->doFile(levelScript);
  const bool controllerRead = script->doFile(dataFolder + "LogicController.lua");
  scriptLoaded = levelRead && controllerRead;
  // Whichever file did not load, the level is refused: what the other defined (the level's
  // handlers, when only the controller's file is damaged) is not called while it is built.
  scriptRefused = !scriptLoaded;
}

void LogicManager::onBoot() { boot(SceneManager::get().getCurrentSceneName()); }

bool LogicManager::loadPlayer() {
  if (!script) return false;
  // An empty or cut level script loads without a fault but makes no player: the file is
  // named here, where a plain call would only say that a global is nil.
  if (script->callFunction("load_player") != SLB::Script::CallResult::Missing) return true;
  Log::error("%s defines no load_player, so the level has no player", levelScript.c_str());
  return false;
}

bool LogicManager::doString(const std::string& code) {
  if (!script || scriptRefused) return false;  // no level has booted, or its script is refused
  return script->doString(code);
}

void LogicManager::onEvent(const std::string& name, const std::string& type, const std::string& targetTag) {
  if (!script || scriptRefused || targetTag == "enemy") return;
  hookName.assign(name);
  if (!type.empty()) hookName.append(1, '_').append(type);
  // The function is looked up by name: an event's type comes from scene data and is
  // never compiled as Lua text.
  script->callFunction(hookName.c_str());
}

const std::string& LogicManager::getLastError() const { return script ? script->getLastError() : kNoError; }

void LogicManager::registerClasses() {
  // Functions bound with SLB::creates make something in the engine at every call (an
  // entity, a bot, a camera, a particle group, a sound, a command of the cascade): a script
  // run may have only so many made (Script::kDefaultCreationLimit), as a loop of them spends
  // few instructions a turn while the engine's memory grows.
  SLB::Class<Entity>(registry, "Entity")
      .constructor(SLB::creates)
      .method("enable", &Entity::enable)
      .method("disable", &Entity::disable)
      .method("follow", &Entity::follow)
      .method("getId", &Entity::getId)
      .method("cancelFollow", &Entity::cancelFollow);

  SLB::Class<Vector3>(registry, "Location")
      .constructor()
      .property("x", &Vector3::x)
      .property("y", &Vector3::y)
      .property("z", &Vector3::z)
      .method("create", &Vector3::create);

  SLB::Class<LogicController>(registry, "LogicControl")
      .property("executeOnCascade", &LogicController::executeOnCascade)
      .staticFunction("get", &LogicController::get)
      .method("set", &LogicController::set)
      .method("setParam", &LogicController::setParam)
      .method("getValue", &LogicController::getValue)
      .method("getLocation", &LogicController::getLocation)
      .method("wait", &LogicController::wait, SLB::creates)
      .method("isSpanish", &LogicController::isSpanish)
      .method("createBot", &LogicController::createBot, SLB::creates)
      .method("getEntityByTag", &LogicController::getEntityByTag)
      .method("getEntityById", &LogicController::getEntityById)
      .method("getEntityId", &LogicController::getEntityId)
      .method("getPhysicPosition", &LogicController::getPhysicPosition)
      .method("repositionID", &LogicController::repositionID)
      .method("repositionTAG", &LogicController::repositionTAG)
      .method("objectTo", &LogicController::objectTo)
      .method("deleteBot", &LogicController::deleteBot)
      .method("playerTo", &LogicController::playerTo)
      .method("orientatePlayerWith", &LogicController::orientatePlayerWith)
      .method("renderCollisionByTag", &LogicController::renderCollisionByTag)
      .method("reloadAnimationOf", &LogicController::reloadAnimationOf, SLB::creates)
      .method("play", &LogicController::play)
      .method("played", &LogicController::played)
      .method("pauseRigidAnimation", &LogicController::pauseRigidAnimation)
      .method("changeActualCameraTo", &LogicController::changeActualCameraTo)
      .method("activateFollowCamera", &LogicController::activateFollowCamera, SLB::creates)
      .method("activateAccentCamera", &LogicController::activateAccentCamera, SLB::creates)
      .method("activateSplineCamera", &LogicController::activateSplineCamera, SLB::creates)
      .method("changeCameraPitch", &LogicController::changeCameraPitch)
      .method("addCinematicCameraController", &LogicController::addCinematicCameraController, SLB::creates)
      .method("activateCheckPoint", &LogicController::activateCheckPoint)
      .method("activateRisePlatforms", &LogicController::activateRisePlatforms)
      .method("activateRisePlatform", &LogicController::activateRisePlatform)
      .method("pushStateTo", &LogicController::pushStateTo)
      .method("playSound", &LogicController::playSound, SLB::creates)
      .method("stopSound", &LogicController::stopSound)
      .method("changeBackgroundMusic", &LogicController::changeBackgroundMusic, SLB::creates)
      .method("playSoundEffect", &LogicController::playSoundEffect)
      .method("playAnimation", &LogicController::playAnimation)
      .method("restorePlayersLife", &LogicController::restorePlayersLife)
      .method("enableRace", &LogicController::enableRace)
      .method("playTheOther", &LogicController::playTheOther)
      .method("activateWhiteFadein", &LogicController::activateWhiteFadein)
      .method("playFadeCinematic", &LogicController::playFadeCinematic)
      .method("activateDefaultLight", &LogicController::activateDefaultLight)
      .method("playCredits", &LogicController::playCredits)
      .method("stopParticle", &LogicController::stopParticle)
      .method("playParticle", &LogicController::playParticle, SLB::creates)
      .method("playParticleOnPosition", &LogicController::playParticleOnPosition, SLB::creates);

  // The render-effect facade; the names are the level scripts' (with their spelling).
  SLB::Class<DemoRenderManager>(registry, "RenderEffects")
      .staticFunction("get", &DemoRenderManager::get)
      .method("enableRadialBlur", &DemoRenderManager::enableRadialBlur)
      .method("activateBlackFadeout", &DemoRenderManager::activateBlackFadeout)
      .method("activateReloadLifeEffect", &DemoRenderManager::activateReloadLifeEffect)
      .method("playFadeCinematic", &DemoRenderManager::playFadeCinematic)
      .method("activateDarkZoneState", &DemoRenderManager::activateDarkZoneState)
      .method("activateDefautZoneState", &DemoRenderManager::activateDefautZoneState);

  SLB::Class<SoundManager>(registry, "SoundManager")
      .staticFunction("get", &SoundManager::get)
      .method("playSound", &SoundManager::playSound, SLB::creates)
      .method("fadeOutAllSound", &SoundManager::fadeOutAllSound);
}
