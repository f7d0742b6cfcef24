#pragma once
// Gathers the player's particle groups and character body in one place.
#include <vector>

#include "game/core/Component.h"

class CharacterControllerComp;
class ParticleGroupComp;

class PlayerParticleControllerComp : public Component {
 public:
  PlayerParticleControllerComp() = default;
  /// Leaves the gameplay list.
  ~PlayerParticleControllerComp() override;

  /// Keeps the entity's character body and its particle groups (in component order); joins the gameplay list.
  void init() override;

  /// The entity's particle groups.
  const std::vector<ParticleGroupComp*>& getParticleGroups() const { return particleGroups; }
  /// The entity's character body, or null.
  CharacterControllerComp* getCharacterController() const { return characterController; }

 private:
  std::vector<ParticleGroupComp*> particleGroups;
  CharacterControllerComp* characterController = nullptr;
};
