/*
 * Serves the level scripts. Parameter and factory calls go to the LogicParams registry, and entity
 * queries go to the EntityManager. Many scene actions are cascading: when executeOnCascade is set,
 * such a method builds the Lua text of its own call with CascadeText and hands it to
 * recordCommand. It acts now only if the cascade was empty; otherwise the text waits in the deque.
 * update reads the keys and then calls stepCascade, which each frame either runs an unstarted
 * head's text through LogicManager::doString or pops a started head once its wait has elapsed.
 */
#include "game/logic/LogicController.h"

#include <stdexcept>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/ai/bt.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Game.h"
#include "game/core/GameTimer.h"
#include "game/core/IScene.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/Profiler.h"
#include "game/core/ResourceName.h"
#include "game/core/SceneManager.h"
#include "game/core/TransformComp.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/mechanisms/RisePlatformComp.h"
#include "game/logic/CascadeText.h"
#include "game/logic/KeyState.h"
#include "game/logic/LogicManager.h"
#include "game/logic/TextInputBuffer.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// Virtual key "B" and the input buttons of the arrow keys.
constexpr int kReloadAnimationsKey = 66;
constexpr int kButtonLeft = 19;
constexpr int kButtonRight = 20;
// Each arrow press moves GameTimer's timeScale by this much through "timerSpeed", for example from
// 1.0 to 1.05 with the right arrow.
constexpr float kTimeScaleStep = 0.05f;

// The perspective of the cameras that scripts make.
constexpr float kScriptCameraFov = 1.2217305f;  // 70 degrees
constexpr float kScriptCameraNear = 0.1f;
constexpr float kScriptCameraFar = 5000.0f;

// Width over height of the game's screen: the game object's size, else the
// window's; square when neither is known yet.
float screenAspect() {
  // A non-positive size on either axis counts as unknown and falls through to the next source. For
  // example, a 1920 by 1080 game gives about 1.778, and the final 1 keeps the aspect from being a
  // division by zero.
  const Game* game = Application::game;
  if (game && game->width > 0 && game->height > 0) return static_cast<float>(game->width) / game->height;
  if (Application::width > 0 && Application::height > 0)
    return static_cast<float>(Application::width) / Application::height;
  return 1.0f;
}

Entity* entityNamed(const std::string& name) { return EntityManager::get().getEntityByName(name); }

// Null both when no entity has the name and when the entity lacks a RigidAnimationComp, so callers
// treat both cases alike.
RigidAnimationComp* rigidAnimationOf(const std::string& name) {
  const Entity* e = entityNamed(name);
  return e ? e->getComponent<RigidAnimationComp>() : nullptr;
}

// A null entity, or one without an AnimationComp, is ignored, so a missing "hun" or "po" does not
// stop the key handler.
void reloadAnimationsOf(const Entity* e) {
  if (!e) return;
  if (AnimationComp* anim = e->getComponent<AnimationComp>()) anim->reloadAnimations();
}

}  // namespace

void LogicController::registerParam(const std::string& name, bool* value) {
  LogicParams::get().registerParam(name, value);
}

void LogicController::registerFloatParam(const std::string& name, float* value) {
  LogicParams::get().registerFloatParam(name, value);
}

void LogicController::registerPersistentParam(const std::string& name, bool* value) {
  LogicParams::get().registerPersistentParam(name, value);
}

void LogicController::registerPersistentFloatParam(const std::string& name, float* value) {
  LogicParams::get().registerPersistentFloatParam(name, value);
}

void LogicController::unregisterParam(const std::string& name, const bool* value) {
  LogicParams::get().unregisterParam(name, value);
}

void LogicController::unregisterFloatParam(const std::string& name, const float* value) {
  LogicParams::get().unregisterFloatParam(name, value);
}

bool LogicController::getValue(const std::string& name) { return LogicParams::get().getValue(name); }

float LogicController::getFloatValue(const std::string& name) { return LogicParams::get().getFloatValue(name); }

void LogicController::set(const std::string& name, bool value) {
  // When recording, a false result means the call was queued behind earlier entries or refused by
  // a full cascade; either way nothing is written now. With executeOnCascade clear, the write
  // happens at once.
  if (executeOnCascade && !recordCommand(CascadeText("set").arg(name).arg(value).str(), 0.0f)) return;
  if (bool* p = LogicParams::get().boolTarget(name)) *p = value;
}

void LogicController::setParam(const std::string& name, float value) {
  if (executeOnCascade && !recordCommand(CascadeText("setParam").arg(name).arg(value).str(), 0.0f)) return;
  if (float* p = LogicParams::get().floatTarget(name)) *p = value;
}

void LogicController::setFactory(const std::string& type, EntityFactory factory) {
  LogicParams::get().setFactory(type, std::move(factory));
}

int LogicController::createBot(const std::string& type, const std::string& name) {
  const EntityFactory* factory = LogicParams::get().findFactory(type);
  if (factory == nullptr) {  // never records an empty factory
    Log::errorOnce("createBot:" + type, "level script: no factory makes entities of type \"%s\"", type.c_str());
    return -1;
  }
  // The factory may return null, which maps to -1 just as a missing type does; the unsigned id is
  // cast to int.
  Entity* made = (*factory)(name);
  return made ? static_cast<int>(made->getId()) : -1;
}

const std::map<std::string, bool*>& LogicController::getBoolParams() const {
  return LogicParams::get().getBoolParams();
}

const std::map<std::string, float*>& LogicController::getFloatParams() const {
  return LogicParams::get().getFloatParams();
}

Entity* LogicController::getEntityByTag(const std::string& tag) const {
  return EntityManager::get().getEntityByTag(tag);
}

// A negative id gives null instead of being converted to a huge unsigned value and looked up.
Entity* LogicController::getEntityById(int id) const {
  return id < 0 ? nullptr : EntityManager::get().getEntityById(static_cast<unsigned>(id));
}

int LogicController::getEntityId(const std::string& name) const {
  const Entity* e = EntityManager::get().getEntityByName(name);
  return e ? static_cast<int>(e->getId()) : -1;
}

Vector3 LogicController::getPhysicPosition(Entity* entity) const {
  return entity ? entity->getTransform()->getPosition() : Vector3();
}

void LogicController::repositionID(int id, const Vector3& location) {
  // The vector is recorded as three separate number arguments, for example
  // repositionID(7,1.5,0,-2), each rounded by %g to six significant digits.
  if (executeOnCascade &&
      !recordCommand(CascadeText("repositionID").arg(id).arg(location.x).arg(location.y).arg(location.z).str(), 0.0f)) {
    return;
  }
  if (Entity* e = getEntityById(id)) e->getTransform()->setPosition(location);
}

// Not cascading: it acts at once whatever executeOnCascade says.
void LogicController::repositionTAG(const std::string& tag, const Vector3& location) {
  if (Entity* e = getEntityByTag(tag)) e->getTransform()->setPosition(location);
}

void LogicController::objectTo(int id, int otherId) {
  // recordObjectTo differs from recordCommand: on an empty cascade it acts without adding a
  // started entry, so nothing occupies the head afterwards.
  if (executeOnCascade && !recordObjectTo(CascadeText("repositionObjectOn").arg(id).arg(otherId).str())) return;
  Entity* moved = getEntityById(id);
  const Entity* place = getEntityById(otherId);
  if (!moved || !place) return;
  const TransformComp* to = place->getTransform();
  // The moved entity takes both the world position and the rotation of the other entity's
  // transform in one call.
  moved->getTransform()->setWorldPositionAndRotation(to->getPosition(), to->getRotation());
}

void LogicController::deleteBot(Entity* entity) {
  if (!entity) return;
  // Only a registered entity is the manager's to destroy (after it has left every list).
  // One made by the script's Entity() belongs to Lua, which frees it when it is collected.
  EntityManager& manager = EntityManager::get();
  if (manager.getEntityById(entity->getId()) == entity) manager.removeEntity(entity);
}

void LogicController::playerTo(const std::string& name) {
  if (executeOnCascade && !recordCommand(CascadeText("playerTo").arg(name).str(), 0.0f)) return;
  const Entity* to = entityNamed(name);
  const Entity* player = entityNamed("player");
  if (!to || !player) return;
  // Moves the player's physics body rather than its transform; a player without a PhysicBodyComp
  // stays where it is.
  if (PhysicBodyComp* body = player->findComponent<PhysicBodyComp>()) body->setPosition(to->getTransform()->getPosition());
}

void LogicController::orientatePlayerWith(const std::string& name) {
  if (executeOnCascade && !recordCommand(CascadeText("orientatePlayerWith").arg(name).str(), 0.0f)) return;
  const Entity* to = entityNamed(name);
  const Entity* player = entityNamed("player");
  if (!to || !player) return;
  PhysicBodyComp* body = player->findComponent<PhysicBodyComp>();
  if (!body) return;
  const TransformComp* transform = player->getTransform();
  // A point one front vector ahead of the player makes getAngleTo return the turn that aligns the
  // player with the target's front, wherever the target stands. For example, a target facing +X
  // turns the player towards +X.
  const Vector3 facing = transform->getPosition() + to->getTransform()->getFront();
  body->rotateYaw(transform->getAngleTo(facing));
}

void LogicController::renderCollisionByTag(const std::string& tag, bool on) {
  std::vector<Entity*> tagged;
  EntityManager::get().getEntitiesByTag(tagged, tag);
  // Every tagged entity is visited, not only the first; those without a ColliderComp are skipped.
  for (const Entity* e : tagged)
    if (ColliderComp* collider = e->findComponent<ColliderComp>()) collider->debugDrawEnabled = on;
}

void LogicController::reloadAnimationOf(const std::string& tag) { reloadAnimationsOf(getEntityByTag(tag)); }

void LogicController::play(const std::string& name) {
  if (executeOnCascade && !recordCommand(CascadeText("play").arg(name).str(), 0.0f)) return;
  if (RigidAnimationComp* anim = rigidAnimationOf(name)) anim->play();
}

bool LogicController::played(const std::string& name) const {
  const RigidAnimationComp* anim = rigidAnimationOf(name);
  return anim && anim->played();
}

void LogicController::pauseRigidAnimation(const std::string& name, bool pause) {
  if (executeOnCascade && !recordCommand(CascadeText("pauseRigidAnimation").arg(name).arg(pause).str(), 0.0f)) return;
  if (RigidAnimationComp* anim = rigidAnimationOf(name)) anim->setPlaying(!pause);
}

void LogicController::changeActualCameraTo(const std::string& name) {
  if (executeOnCascade && !recordCommand(CascadeText("changeActualCameraTo").arg(name).str(), 0.0f)) return;
  IScene* scene = SceneManager::get().getCurrentScene();
  // Only the name of an existing entity is passed to the scene; an unknown name leaves the active
  // camera as it is.
  if (scene && entityNamed(name)) scene->setCamera(name);
}

void LogicController::activateFollowCamera(const std::string& camera, const std::string& target, float seconds) {
  if (executeOnCascade &&
      !recordCommand(CascadeText("activateFollowCamera").arg(camera).arg(target).arg(seconds).str(), seconds)) {
    return;
  }
  const Entity* followed = entityNamed(target);
  const Entity* mainCamera = getEntityByTag("mainCamera");
  if (!followed || !mainCamera) {
    Log::error("level script: activateFollowCamera needs the entity \"%s\" and a \"mainCamera\"", target.c_str());
    return;
  }
  // Each call creates and registers a new camera entity, even when one of that name already
  // exists.
  Entity* made = createCamera(camera);
  const Vector3 eye = mainCamera->getTransform()->getPosition();
  made->getTransform()->setPosition(eye);
  // Aims from the main camera's eye at where the target stands now, with +Y as up.
  made->getComponent<CameraComp>()->lookAt(eye, followed->getTransform()->getPosition(), Vector3(0.0f, 1.0f, 0.0f));
  if (IScene* scene = SceneManager::get().getCurrentScene()) scene->setCamera(camera);
}

void LogicController::activateCheckPoint(const std::string& positionEntity, const std::string& rotationEntity) {
  EntityManager& entities = EntityManager::get();
  const Entity* at = entities.getEntityByName(positionEntity);
  const Entity* facing = entities.getEntityByName(rotationEntity);
  // The respawn point lives in the DemoSceneVictoryCondComp of the entity tagged
  // "victoryCondition".
  const Entity* watch = entities.getEntityByTag("victoryCondition");
  DemoSceneVictoryCondComp* victory = watch != nullptr ? watch->findComponent<DemoSceneVictoryCondComp>() : nullptr;
  if (at == nullptr || facing == nullptr || victory == nullptr) {
    // The once-key joins both names, so each pair is reported only the first time, however often a
    // script repeats it.
    Log::errorOnce("checkpoint:" + positionEntity + "/" + rotationEntity,
                   "activateCheckPoint(\"%s\", \"%s\"): an entity or the level's victory condition is missing",
                   positionEntity.c_str(), rotationEntity.c_str());
    return;
  }
  victory->setCheckpoint(at->getTransform()->getPosition(), facing->getTransform()->getRotation());
  GameplayHelper::get().activateCheckpointsNearPlayer(true);
}

namespace {
RisePlatformComp* risePlatformNamed(const std::string& name, const char* caller) {
  Entity* entity = EntityManager::get().getEntityByName(name);
  RisePlatformComp* platform = entity != nullptr ? entity->getComponent<RisePlatformComp>() : nullptr;
  // The once-key joins caller and name, so each method reports each missing platform separately
  // and only once.
  if (platform == nullptr)
    Log::errorOnce(std::string(caller) + ":" + name, "%s: no rising platform \"%s\"", caller, name.c_str());
  return platform;
}
}  // namespace

void LogicController::activateRisePlatforms() {
  if (RisePlatformComp* first = risePlatformNamed("p_floating_camino001", "activateRisePlatforms")) first->rise();
}

void LogicController::activateRisePlatform(const std::string& name) {
  if (RisePlatformComp* platform = risePlatformNamed(name, "activateRisePlatform")) platform->riseNearest();
}

void LogicController::pushStateTo(const std::string& entityName, const std::string& state) {
  // Recorded with spaced set, so the queued text has a blank after the comma, as in
  // pushStateTo("a", "b").
  if (executeOnCascade && !recordCommand(CascadeText("pushStateTo", true).arg(entityName).arg(state).str(), 0.0f))
    return;
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  if (entity == nullptr) {
    Log::errorOnce("pushStateTo:" + entityName, "pushStateTo: no entity \"%s\"", entityName.c_str());
    return;
  }
  // A state nobody asked knows is the script's mistake: a Lua error, not a silent request.
  if (entityName != "player") {
    // Entities other than the player are served entirely by the AIManager, keyed by the entity id.
    const int id = static_cast<int>(entity->getId());
    if (!AIManager::get().knowsState(id, state)) throw std::invalid_argument("no state \"" + state + "\" for " + entityName);
    AIManager::get().changeStateOf(id, state);
    return;
  }
  CharacterMovements* movements = entity->getComponent<CharacterMovements>();
  AIPlayer* player = entity->getComponent<AIPlayer>();
  // Throws only when neither controller knows the state. For example, a state known only to
  // AIPlayer's active character passes, and every present controller then gets the request.
  if ((movements == nullptr || !movements->hasState(state)) && (player == nullptr || !player->activeCharacterKnows(state)))
    throw std::invalid_argument("no state \"" + state + "\" for the player");
  if (movements != nullptr) movements->requestState(state);
  if (player != nullptr) player->requestState(state);
}

Entity* LogicController::createPlayer(std::string) {
  {
    // Built and added as in a scene load; a parser made for this read only.
    XMLSceneParser parser;
    // The parser sits in its own block, so it is destroyed before the lookup; a partial read is
    // logged and the lookup still runs.
    if (!parser.xmlParseFile(logicEntitiesFile))
      Log::error("player factory: could not read \"%s\" completely", logicEntitiesFile.c_str());
  }
  // Returns the first entity tagged "player", which can be one that existed before this read, or
  // null.
  return EntityManager::get().getEntityByTag("player");
}

Entity* LogicController::createTrigger(std::string name) {
  // A trigger's name is also its collision mesh's, read from the collision folder.
  if (!acceptResourceName("level script: trigger", name)) return nullptr;
  Entity* trigger = new Entity;
  trigger->setName(name);
  TriggerBuilder builder;
  builder.beginEntity(trigger);
  builder.createCollisionShape(trigger, name);
  // The collision shape is built before init, and the entity joins the manager only after init.
  trigger->init();
  EntityManager::get().addEntity(trigger);
  return trigger;
}

Entity* LogicController::createCamera(std::string name) {
  Entity* camera = new Entity;
  camera->setTag("camera");
  camera->setName(name);
  CameraComp* lens = new CameraComp;
  camera->addComponent(lens);
  // The perspective is set after the component is attached and before init, using the aspect
  // measured at creation time.
  lens->setPerspective(kScriptCameraFov, screenAspect(), kScriptCameraNear, kScriptCameraFar);
  camera->init();
  EntityManager::get().addEntity(camera);
  return camera;
}

void LogicController::addLocation(const std::string& name, const Vector3& position) { locations[name] = position; }

Vector3 LogicController::getLocation(const std::string& name) const {
  auto it = locations.find(name);
  return it == locations.end() ? Vector3() : it->second;
}

// Duplicates are kept, and each entry is checked separately on every update.
void LogicController::addShortCut(const std::string& param, char key) { shortCuts.push_back({param, key}); }

// Refuses when the deque already holds kMaxCascadeCommands entries or when the text would push
// cascadeTextBytes past kMaxCascadeTextBytes. The byte limit is tested by subtraction, which
// cannot wrap because cascadeTextBytes never exceeds the limit.
bool LogicController::appendToCascade(std::string text, float wait, bool started) {
  // A deferred text runs as a script call of its own, with bounds of its own: a text that
  // records commands (itself, say) would grow the cascade without end.
  if (cascade.size() >= kMaxCascadeCommands || text.size() > kMaxCascadeTextBytes - cascadeTextBytes) {
    if (!cascadeRefusalReported) {
      // Once until the cascade empties: such a text refills it at every turn.
      cascadeRefusalReported = true;
      SLB::Script* script = LogicManager::get().getScript();
      const std::string place = script != nullptr ? script->where() : std::string();
      // Only the first 60 bytes are shown, with "..." marking the cut.
      const std::string shown = text.size() > 60 ? text.substr(0, 60) + "..." : text;
      // Shifting kMaxCascadeTextBytes right by 10 prints the limit in KB: 1 << 20 gives 1024.
      Log::error("level script: %s%sthe command cascade is full (%zu commands or %zu KB of text): %s is refused, "
                 "and so is every command recorded before it empties",
                 place.c_str(), place.empty() ? "" : ": ", kMaxCascadeCommands, kMaxCascadeTextBytes >> 10,
                 shown.c_str());
    }
    return false;
  }
  // The byte count is taken before the text is moved into the deque, since the move may leave the
  // text empty.
  cascadeTextBytes += text.size();
  cascade.push_back({std::move(text), wait, started});
  return true;
}

bool LogicController::recordCommand(const std::string& text, float wait) {
  if (!executeOnCascade) return true;
  // Read before appending, because the append itself makes the cascade non-empty. On an empty
  // cascade the entry goes in already started and the method acts now, so stepCascade only times
  // its wait. Behind another entry it goes in unstarted and the method returns false, leaving
  // stepCascade to run its text later.
  const bool actNow = cascade.empty();
  // A refused append gives false even on an empty cascade (a text over 1 MB, say), so the call is
  // neither queued nor performed.
  return appendToCascade(text, wait, actNow) && actNow;
}

bool LogicController::recordObjectTo(const std::string& text) {
  if (!executeOnCascade || cascade.empty()) return true;
  // The result is ignored: queued or refused, the method returns false and does not act now.
  appendToCascade(text, 0.0f, false);
  return false;
}

void LogicController::wait(float seconds) {
  // On an empty cascade the wait entry is already started, so its seconds count from the next
  // stepCascade.
  const bool startNow = cascade.empty();
  appendToCascade(CascadeText("wait").arg(seconds).str(), seconds, startNow);
}

bool LogicController::isSpanish() const { return Config::get().language == "es"; }

void LogicController::boot() {
  // "entityFollower" is stored by the AI side (registerFollowerFactory).
  setFactory("player", [this](std::string name) { return createPlayer(std::move(name)); });
  setFactory("trigger", [this](std::string name) { return createTrigger(std::move(name)); });
  setFactory("camera", [this](std::string name) { return createCamera(std::move(name)); });
  // Cleared before the set below, so that set writes the parameter directly instead of recording a
  // cascade entry.
  executeOnCascade = false;
  // Nothing registers this name; scripts of the arena read it.
  set("newarena_peqe002_CombatEnded", true);
  // "timerSpeed" points at GameTimer's timeScale, so setParam on it, from the arrow keys or a
  // script, changes the game clock's scale.
  registerFloatParam("timerSpeed", &GameTimer::get().timeScale);
}

void LogicController::update() {
  // The profile entry is looked up once, on the first update, and reused afterwards.
  static Profile* const profile = Profiler::get().getEntry("logic");
  const ProfileScope timed(profile);
  updateKeys();
  stepCascade(GameTimer::get().delta);
}

void LogicController::updateKeys() {
  // No key is read without a KeyState or while text entry is active, so typed letters do not fire
  // short-cuts.
  if (!keyState || TextInputBuffer::get().textEntryActive) return;
  if (keyState->isKeyPressed(kReloadAnimationsKey)) {
    reloadAnimationsOf(getEntityByTag("hun"));
    reloadAnimationsOf(getEntityByTag("po"));
  }
  GameTimer& timer = GameTimer::get();
  // Both arrows go through setParam, so with executeOnCascade set the change is recorded like any
  // script call.
  if (keyState->isJustPressed(kButtonRight)) setParam("timerSpeed", timer.timeScale + kTimeScaleStep);
  if (keyState->isJustPressed(kButtonLeft)) setParam("timerSpeed", timer.timeScale - kTimeScaleStep);
  for (size_t i = 0; i < shortCuts.size(); ++i) {
    // Index, not iterator: a toggled switch's owner may add short-cuts while we run.
    const TShortCut& cut = shortCuts[i];
    // The char is widened through unsigned char, so keys above 127 index 128 to 255 instead of
    // going negative.
    if (keyState->isKeyPressed(static_cast<unsigned char>(cut.key))) {
      // Copied because set may add short-cuts and reallocate the vector, which would leave cut
      // dangling.
      const std::string param = cut.param;
      set(param, !getValue(param));
    }
  }
}

void LogicController::stepCascade(float delta) {
  if (cascade.empty()) return;
  // Time accumulates on every non-empty step, including the frame in which an unstarted head is
  // run, so that frame's delta counts towards the head's wait.
  cascadeElapsed += delta;
  TCascadeCommand& head = cascade.front();
  if (head.started) {
    // For example, a started head with a wait of 2 and a delta of 0.5 is popped on the fourth
    // step; a wait of 0 is popped on the first.
    if (cascadeElapsed >= head.wait) {
      cascadeTextBytes -= head.text.size();
      cascade.pop_front();
      cascadeElapsed = 0.0f;
      // The refusal report is re-armed only once the cascade fully drains.
      if (cascade.empty()) cascadeRefusalReported = false;
    }
    return;
  }
  // Marked started before its text runs, so the following steps only time its wait.
  head.started = true;
  // The text may record further commands; they go behind the head, which stays put.
  LogicManager::get().doString(head.text);
}

void LogicController::resetCascade() {
  // Also zeroes the byte count and re-arms the refusal report, keeping cascadeTextBytes equal to
  // the bytes of the texts held.
  cascade.clear();
  cascadeElapsed = 0.0f;
  cascadeTextBytes = 0;
  cascadeRefusalReported = false;
}

void LogicController::clear() {
  // Short-cuts and the cascade are left as they are; clearShortCuts and resetCascade handle those.
  LogicParams::get().clear();
  locations.clear();
}
