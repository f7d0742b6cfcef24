/*
 * Builds the ragdoll trial entity: beginEntity tags it "ragdoll_test" and gives it a kinematic
 * character body and collider; endEntity adds the guardian body, a switched-off guardian ragdoll,
 * a ragdoll controller without recovery, the enemy look and the RagdollTrialComp that drives the
 * cycle.
 */
#include "game/gameplay/RagdollTestBuilder.h"

#include <memory>

#include "game/ai/RagdollControllerComp.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/EnemyBuilders.h"
#include "game/gameplay/RagdollTrialComp.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"
#include "game/physics/RagdollComp.h"


void RagdollTestBuilder::beginEntity(Entity* entity) {
  // The tag makes shapeCollider give this entity an upright capsule, as for enemies.
  entity->setTag("ragdoll_test");
  entity->addComponent(new KinematicCharacterRigidbodyComp);
  entity->addComponent(new ColliderComp);
}

void RagdollTestBuilder::endEntity(Entity* entity) {
  attachGuardianBody(entity);

  // The guardian's own description: the default ("hun") is a smaller skeleton.
  auto* ragdoll = new RagdollComp;
  ragdoll->setRagdollName("guardian");
  // Off at build; the controller switches it on when the trial throws the body.
  ragdoll->deactivate();
  entity->addComponent(ragdoll);

  auto* controller = new RagdollControllerComp;
  // With recovery off the body stays down until RagdollTrialComp forces it up.
  controller->setRecoveryEnabled(false);
  entity->addComponent(controller);
  attachEnemyLook(entity);
  entity->addComponent(new RagdollTrialComp);
}

void registerRagdollBuilders() { XMLSceneParser::registerBuilder("ragdoll_test", &newBuilder<RagdollTestBuilder>); }
