#pragma once
// Builders of the templates that are mostly seen rather than touched: the sky,
// the characters' reflection figures and the holder that carries them, and the
// characters' dark doubles. (Lights, glass, mirrors and the cloud plane are in
// LevelLookBuilders.)
#include "game/core/EntityBuilder.h"

/// "skybox": the sky technique, bounds that cull nothing, the sky's controller as the
/// mesh's pre-render step, and the HDR fades' controller.
class SkyboxBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "reflected_entity": a figure of the character named by the entity, animated, seen only in
/// mirrors (its mesh is switched off; the reflection cube map draws it). Named "<name>_reflection".
class ReflectedEntityBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "player_reflection": adopts the reflection figures built so far and carries the controller
/// that moves them with the player and picks which one the mirrors show.
class ReflectedEntityControllerBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "the_other": the dark double of the character named by the entity, hidden until a script
/// starts it; named "<name>_the_other".
class TheOtherBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// Registers the templates above with the scene parser.
void registerVisualBuilders();
