#pragma once
// The two playable characters and the player entity that carries their body,
// their shared controller and their movement.
#include "game/core/EntityBuilder.h"
#include "game/core/Vector3.h"

class AABB;
class Entity;

/// "hun": the first character, his controller, attacks and combos, and his animated body.
class HunBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "po": the second character as far as the player entity needs her (tag, attacks, animated body).
class PoBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// The player entity, made once "hun" and "po" both exist: controller, movement,
/// the capsule body and both characters as children of its transform.
class PlayerBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "kinematic_player": a simpler body tagged "player" whose mesh element shapes its capsule.
class KinematicPlayerBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// The player's capsule from a character mesh's bounds: radius, height and the
/// shape offset (the box centre raised by 0.015); narrow meshes get a small
/// positive radius and height.
void playerCapsuleFromBounds(const AABB& bounds, float& radius, float& height, Vector3& offset);

/// Registers "hun", "po", "kinematic_player" and the player builder with the scene parser.
void registerPlayerBuilders();
