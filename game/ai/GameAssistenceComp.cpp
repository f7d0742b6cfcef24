#include "game/ai/GameAssistenceComp.h"

#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/BTGuardian.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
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
  // A level left while its combat prompt held the game (paused, then quit to the title) must not
  // leave the next scene standing still.
  if (holdsTheGame_) GameTimer::get().timeScale = 1.0f;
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

bool GameAssistenceComp::fightUnderWay() const {
  std::vector<Entity*> enemies;  // asked once, as the prompt is asked for
  EntityManager::get().getEntitiesByTag(enemies, "enemy");
  for (const Entity* enemy : enemies) {
    const BTGuardian* guardian = enemy->findComponent<BTGuardian>();
    if (guardian != nullptr && (guardian->isActive() || !(guardian->getLife() > 0.0f))) return true;
  }
  return false;
}

void GameAssistenceComp::leaveCombatPrompt() {
  ParticleSystemManager& particles = ParticleSystemManager::get();
  GameTimer::get().timeScale = 1.0f;
  holdsTheGame_ = false;
  particles.stopGroup(combatNames_[0]);
  particles.stopGroup(combatNames_[1]);
  changeState(deferredState_.empty() ? "idle" : deferredState_);
  deferredState_.clear();
}

void GameAssistenceComp::attackOponentsState() {
  ParticleSystemManager& particles = ParticleSystemManager::get();
  if (!promptShown || combatNames_[0].empty()) {
    combatNames_[0] = promptName(kCombat, false, languageSuffix);
    combatNames_[1] = promptName(kCombat, true, languageSuffix);
  }
  // Asked for once the fight has begun (the player knocked back over the check trigger in the
  // middle of it): the game does not stop for a lesson the fight has overtaken.
  if (!promptShown && fightUnderWay()) {
    leaveCombatPrompt();
    return;
  }
  GameTimer::get().timeScale = 0.0f;
  holdsTheGame_ = true;
  if (!promptShown && !particles.isGroupEmitting(combatNames_[padConnected() ? 1 : 0])) show(kCombat);
  // The game stands still while the prompt shows: a group counts while it is drawn and its
  // time runs. Once that is over its picture fades out over the running game, and a group
  // left from anything before (still listed, or fading) does not hold the game.
  const bool shown = particles.isGroupEmitting(combatNames_[0]) || particles.isGroupEmitting(combatNames_[1]);
  const bool over = confirmJustPressed() || (!shown && promptShown);
  promptShown = true;
  if (over) leaveCombatPrompt();
}
