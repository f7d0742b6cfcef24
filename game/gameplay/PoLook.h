#pragma once
// What po's builder adds for her looks (the reveal gesture, the invisibility
// look and the six neck balls), and the builders of the level's hidden
// platforms and of the lights that follow po while she is invisible.
#include "game/core/EntityBuilder.h"
#include "game/gameplay/LevelLookBuilders.h"

class Entity;

/// Attaches po's RevealerController and InvisibilityController (her mesh's pre-render
/// component) and makes her six neck balls ball_0..ball_5; after her animated body.
void attachPoLook(Entity* po);

/// "p invisible": a hidden platform with a static body, shown by po's reveal.
class InivsiblePlatformBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "invisible_rigidanim": a hidden platform that moves along its keyframes.
class InvisibleRigidAnimBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "inv_light": a point light (as "light" reads it) tagged "inv_light", which
/// follows po's head while she is invisible.
class InvLightBuilder : public LightBuilder {
 public:
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;
};

/// Registers "p invisible", "invisible_rigidanim" and "inv_light" with the scene parser.
void registerPoLookBuilders();
