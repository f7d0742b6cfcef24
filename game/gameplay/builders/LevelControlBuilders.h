#pragma once
// The invisible entities that hold level-wide controllers: the wisps' trail,
// the mask manager with the flash of the masks' eyes, the game handler and
// the event monitor's entity.
#include "game/core/EntityBuilder.h"

/// "wisps": tagged "wispsController", the trail and its fade-out sound.
class WispsControllerBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// Registers "wisps" and the plain templates "eventMonitor", "mask_manager" and "game_handler".
void registerLevelControlBuilders();
