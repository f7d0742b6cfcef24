#include "game/ai/GameAssistenceComp.h"

#include "game/ai/AIManager.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CollisionEventKeys.h"

namespace {
const D3DXQUATERNION kPromptRotation(0, 0, 0, 1);

// The entity of a parameter, null when it is missing or holds something else.
const Entity* entityOf(const Event& event, const std::string& key) {
  const auto it = event.params.find(key);
  if (it == event.params.end()) return nullptr;
  Entity* const* entity = boost::any_cast<Entity*>(&it->second);
  return entity != nullptr ? *entity : nullptr;
}

bool named(const Entity* entity, const char* name) { return entity != nullptr && entity->getName() == name; }
}  // namespace

GameAssistenceComp::GameAssistenceComp() : languageSuffix(suffixFor(Config::get().language)) {}

GameAssistenceComp::~GameAssistenceComp() {
  if (listening_) EventDispatcher::get().unsubscribe(EventNames::COLLISION_FIRST_ENTER, listenerKey(this));
}

std::string GameAssistenceComp::suffixFor(const std::string& language) {
  return language == "en" ? "_english" : "";
}

std::string GameAssistenceComp::promptName(Prompt prompt, bool pad, const std::string& suffix) {
  static const char* const kStems[] = {"info_cambio", "info_smash", "info_combate"};
  return std::string(kStems[prompt]) + (pad ? "" : "_teclado") + suffix;
}

void GameAssistenceComp::init() {
  EventDispatcher::get().subscribe(EventNames::COLLISION_FIRST_ENTER, [this](Event& e) { onCollisionFirstEnter(e); },
                                   listenerKey(this));
  listening_ = true;
  addState("idle", &GameAssistenceComp::idle);
  addState("changePlayerState", &GameAssistenceComp::changePlayerState);
  addState("revealPlatofromsState", &GameAssistenceComp::revealPlatofromsState);
  addState("attackOponentsState", &GameAssistenceComp::attackOponentsState);
  changeState("idle");
  AIManager::get().registerController(this);
}

void GameAssistenceComp::markForRemoval() {
  if (listening_) EventDispatcher::get().unsubscribe(EventNames::COLLISION_FIRST_ENTER, listenerKey(this));
  listening_ = false;
  aicontroller::markForRemoval();
}

void GameAssistenceComp::update() { runCurrentState(); }

bool GameAssistenceComp::padConnected() const { return ControlSettings::get().isPadConnected(); }

bool GameAssistenceComp::confirmJustPressed() const {
  return ControlSettings::get().isActionJustPressed(CA_MENU_ACCEPT);
}

void GameAssistenceComp::onCollisionFirstEnter(Event& event) {
  const Entity* target = entityOf(event, CollisionEventKeys::TARGET);
  const Entity* other = entityOf(event, CollisionEventKeys::OTHER);
  const char* wanted = nullptr;
  if (named(target, "p_basic034") || named(other, "p_basic034"))
    wanted = "changePlayerState";
  else if (named(target, "p_floating_b002") || named(other, "p_floating_b002"))
    wanted = "revealPlatofromsState";
  if (wanted == nullptr) return;
  // The combat prompt holds the game until it is confirmed: a prompt asked for meanwhile
  // follows it instead of leaving the game held with nothing on the screen to say why.
  if (getState() == "attackOponentsState")
    deferredState_ = wanted;
  else
    requestState(wanted);
}

void GameAssistenceComp::show(Prompt prompt) {
  ParticleSystemManager& particles = ParticleSystemManager::get();
  // The prompts share one place on the screen: a new one takes it from whichever still shows,
  // at once. A stopped prompt would stay a second over the new one, at full strength while the
  // combat prompt holds the game's time (its fade runs on game time).
  for (Prompt other : {kChangeCharacter, kSmash, kCombat})
    for (bool pad : {false, true}) particles.endGroup(promptName(other, pad, languageSuffix));
  // Screen prompts stand where their group file puts them: the place given here is not applied.
  particles.spawnGroup(promptName(prompt, padConnected(), languageSuffix), false, Vector3(), kPromptRotation);
}

void GameAssistenceComp::idle() {}

void GameAssistenceComp::changePlayerState() {
  ParticleSystemManager& particles = ParticleSystemManager::get();
  const std::string smoke = "humo" + languageSuffix;
  if (particles.isGroupActive(smoke)) particles.stopGroup(smoke);
  show(kChangeCharacter);
  changeState("idle");
}

void GameAssistenceComp::revealPlatofromsState() {
  show(kSmash);
  changeState("idle");
}

void GameAssistenceComp::attackOponentsState() {
  ParticleSystemManager& particles = ParticleSystemManager::get();
  GameTimer::get().timeScale = 0.0f;
  const std::string keyboard = promptName(kCombat, false, languageSuffix);
  const std::string pad = promptName(kCombat, true, languageSuffix);
  if (!particles.isGroupActive(promptName(kCombat, padConnected(), languageSuffix)) && !promptShown) show(kCombat);
  const bool shown = particles.isGroupActive(keyboard) || particles.isGroupActive(pad);
  if (confirmJustPressed() || (!shown && promptShown)) {
    GameTimer::get().timeScale = 1.0f;
    particles.stopGroup(keyboard);
    particles.stopGroup(pad);
    changeState(deferredState_.empty() ? "idle" : deferredState_);
    deferredState_.clear();
  }
  promptShown = true;
}
