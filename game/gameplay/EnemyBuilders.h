#pragma once
// "enemy": the guardian of the arenas, built whole but dormant. Its body,
// ragdoll, ragdoll controller, behaviour tree, movement and footsteps stay
// switched off until the entity is enabled (the firefly of its arena or a
// script wakes it); it stands meanwhile as a statue.
#include "game/core/EntityBuilder.h"

class AABB;
class ColliderComp;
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

/// The guardian's body capsule, feet at the origin: as tall as its skin stands (the box of its
/// render mesh; null or empty: the generated body's height), and as wide as its trunk.
void shapeGuardianCapsule(ColliderComp* collider, const AABB* skinBounds);

/// The guardian's looks: an EnemyRenderController made the pre-render component of its mesh.
void attachEnemyLook(Entity* entity);

/// Registers the "enemy" template with the scene parser.
void registerEnemyBuilders();
