// The level script's calls that reach the characters, the render effects and
// the particles.
#include <stdexcept>

#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/ResourceName.h"
#include "game/core/TransformComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/logic/CascadeText.h"
#include "game/logic/LogicController.h"
#include "game/particles/ParticleSystemManager.h"

namespace {
// The life that restorePlayersLife writes into playerLife.
constexpr float kFullLife = 300.0f;

// A null entity gives null; otherwise it gives the result of findComponent.
AIPlayer* playerController(Entity* player) { return player != nullptr ? player->findComponent<AIPlayer>() : nullptr; }
}  // namespace

void LogicController::playAnimation(const std::string& entityName, const std::string& state, float seconds) {
  // The command is recorded with seconds as its duration; the call goes on only when no cascade
  // runs or the recording is accepted.
  if (executeOnCascade &&
      !recordCommand(CascadeText("playAnimation").arg(entityName).arg(state).arg(seconds).str(), seconds))
    return;
  // Only the name "player" acts; any other name returns silently, even after it has been recorded.
  if (entityName != "player") return;
  AIPlayer* player = playerController(EntityManager::get().getEntityByName("player"));
  if (player == nullptr) return;
  // The request goes to the character in play; a name it does not know is the script's mistake.
  if (!player->activeCharacterKnows(state)) throw std::invalid_argument("no state \"" + state + "\" for the player");
  player->requestState(state);
}

void LogicController::restorePlayersLife() {
  // The player is looked up by name here, while enableRace looks it up by tag.
  if (AIPlayer* player = playerController(EntityManager::get().getEntityByName("player"))) player->playerLife = kFullLife;
}

void LogicController::enableRace() {
  if (AIPlayer* player = playerController(EntityManager::get().getEntityByTag("player"))) player->enableRace();
}

void LogicController::playTheOther(const std::string& name) {
  // The render-effect calls are recorded with a zero duration.
  if (executeOnCascade && !recordCommand(CascadeText("playTheOther").arg(name).str(), 0.0f)) return;
  DemoRenderManager::get().startTheOther(name);
}

void LogicController::activateWhiteFadein() {
  if (executeOnCascade && !recordCommand(CascadeText("activateWhiteFadein").str(), 0.0f)) return;
  DemoRenderManager::get().activateWhiteFadein();
}

void LogicController::playFadeCinematic(float seconds) {
  if (executeOnCascade && !recordCommand(CascadeText("playFadeCinematic").arg(seconds).str(), 0.0f)) return;
  DemoRenderManager::get().playFadeCinematic(seconds);
}

void LogicController::activateDefaultLight() {
  if (executeOnCascade && !recordCommand(CascadeText("activateDefaultLight").str(), 0.0f)) return;
  DemoRenderManager::get().activateDefautZoneState();
}

void LogicController::playCredits() {
  if (executeOnCascade && !recordCommand(CascadeText("playCredits").str(), 0.0f)) return;
  DemoRenderManager::get().playCredits();
}

void LogicController::stopParticle(const std::string& group) {
  // The name is checked before recording, so a rejected name is neither recorded nor played.
  if (!acceptResourceName("level script: stopParticle", group)) return;
  if (executeOnCascade && !recordCommand(CascadeText("stopParticle").arg(group).str(), 0.0f)) return;
  ParticleSystemManager::get().stopGroup(group);
}

void LogicController::playParticle(const std::string& group) {
  // The group's name is joined to the particle folder when no group of it is loaded yet.
  if (!acceptResourceName("level script: playParticle", group)) return;
  if (executeOnCascade && !recordCommand(CascadeText("playParticle").arg(group).str(), 0.0f)) return;
  // The group spawns at the origin with the identity rotation (0, 0, 0, 1).
  ParticleSystemManager::get().spawnGroup(group, false, Vector3(), D3DXQUATERNION(0, 0, 0, 1));
}

void LogicController::playParticleOnPosition(const std::string& group, const std::string& entityName) {
  if (!acceptResourceName("level script: playParticleOnPosition", group)) return;
  if (executeOnCascade &&
      !recordCommand(CascadeText("playParticleOnPosition", true).arg(group).arg(entityName).str(), 0.0f))
    return;
  Entity* at = EntityManager::get().getEntityByName(entityName);
  // A missing entity ends the call silently, even after the command has been recorded.
  if (at == nullptr) return;
  TransformComp* t = at->getTransform();
  // The group takes the entity's position and rotation as they are at this call.
  ParticleSystemManager::get().spawnGroup(group, true, t->getPosition(), t->getRotation());
}
