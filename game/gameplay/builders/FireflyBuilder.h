#pragma once
// "firefly": the companion that wakes an arena's guardians.
#include "game/core/EntityBuilder.h"

/// Builds the firefly: its controller, its glow (the particle group "firefly_test", playing on its
/// own) and its sound component "<name>_sounds" with the looping sound "fireflies".
class FireflyBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// Registers the "firefly" template with the scene parser.
void registerFireflyBuilder();
