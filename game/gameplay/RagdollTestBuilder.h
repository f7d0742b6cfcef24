#pragma once
// "ragdoll_test": a statue-like guardian body for ragdoll trials.
#include "game/core/EntityBuilder.h"

/// Builds the trial body: kinematic character body and collider, then the guardian's
/// animation ("statue"), its ragdoll (switched off) and a ragdoll controller without recovery.
class RagdollTestBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// Registers the "ragdoll_test" template with the scene parser.
void registerRagdollBuilders();
