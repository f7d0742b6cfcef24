/*
 * Collects the pieces named galleta1 to galleta19 that exist and have a rigid animation. On the
 * first global smash that finds the player grounded on the entity named galleta_centro, it plays
 * every collected piece. played limits this to once until init runs again.
 */
#include "game/gameplay/mechanisms/GalletaCentroComp.h"

#include <string>

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/physics/CharacterControllerComp.h"

namespace {
constexpr int kPieces = 19;
}

GalletaCentroComp::~GalletaCentroComp() { EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this)); }

void GalletaCentroComp::init() {
  EntityManager& entities = EntityManager::get();
  player = entities.getEntityByTag("player");
  pieces.clear();
  // A missing name or a piece without RigidAnimationComp is skipped, so pieces can hold fewer than
  // 19.
  for (int i = 1; i <= kPieces; ++i) {
    Entity* piece = entities.getEntityByName("galleta" + std::to_string(i));
    RigidAnimationComp* animation = piece ? piece->getComponent<RigidAnimationComp>() : nullptr;
    if (animation != nullptr) pieces.push_back(animation);
  }
  EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
  // init clears the mark, so a repeated init allows one more play.
  played = false;
}

void GalletaCentroComp::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
  Component::markForRemoval();
}

void GalletaCentroComp::onSmash(Event&) {
  if (played) return;
  // The player may be made after the centre piece: look again when it was not there yet.
  if (player == nullptr) player = EntityManager::get().getEntityByTag("player");
  CharacterControllerComp* body = player ? player->findComponent<CharacterControllerComp>() : nullptr;
  PhysicBodyComp* ground = nullptr;
  // Needs the character body, a ground from checkGround and that ground's owner. If any is
  // missing, played stays false, so a later smash can still count.
  if (body == nullptr || !body->checkGround(&ground) || ground == nullptr || ground->getOwner() == nullptr) return;
  if (ground->getOwner()->getName() != "galleta_centro") return;
  // Marked before playing, so only the first qualifying smash starts the pieces.
  played = true;
  for (RigidAnimationComp* piece : pieces) piece->play();
}
