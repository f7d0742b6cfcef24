#pragma once
// "enemy": the guardian of the arenas, built whole but dormant. Its body,
// ragdoll, ragdoll controller, behaviour tree, movement and footsteps stay
// switched off until the entity is enabled (the firefly of its arena or a
// script wakes it); it stands meanwhile as a statue.
#include "game/core/EntityBuilder.h"

class Entity;

/// Builds the guardian: body, collider and attacks at the start tag, the rest at the end tag.
class EnemyRagdollBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// The guardian's animated, drawn body: the "enemy" model playing "statue", its render mesh
/// and, when no collision mesh shaped the collider, a capsule as tall as the mesh.
void attachGuardianBody(Entity* entity);

/// The guardian's looks: an EnemyRenderController made the pre-render component of its mesh.
void attachEnemyLook(Entity* entity);

/// Registers the "enemy" template with the scene parser.
void registerEnemyBuilders();
