/*
 * Collects, at init, the owner's character body and each of its components that is a
 * ParticleGroupComp, for other code to read through the getters. The component joins the gameplay
 * manager at init and leaves it on destruction.
 */
#include "game/gameplay/mechanisms/PlayerParticleControllerComp.h"

#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/CharacterControllerComp.h"

PlayerParticleControllerComp::~PlayerParticleControllerComp() { GameplayManager::get().removeComponent(this); }

void PlayerParticleControllerComp::init() {
  Entity* owner = getOwner();
  characterController = owner->findComponent<CharacterControllerComp>();
  // The list is emptied first so that a second init does not list a group twice.
  particleGroups.clear();
  for (Component* c : owner->getComponents())
    if (auto* group = dynamic_cast<ParticleGroupComp*>(c)) particleGroups.push_back(group);
  GameplayManager::get().addComponent(this);
}
