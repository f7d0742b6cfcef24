#pragma once
// Builders of the templates that shape how the level looks and moves without
// a controller of their own: lights, glass, rigid-animated platforms and
// props.
#include <string>

#include "game/core/EntityBuilder.h"

/// "light": a light component; its "pointlight" or "directionallight" child sets its kind.
class LightBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;
};

/// "glass": collider, mass-0 body and the glass pre-render step; drawn with the glass technique.
class GlassBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "rotator": collider, mass-0 body and the rigid animation named after the entity, which moves the body.
class RotatorBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "atrezzo_rigidanim": scenery moved by the rigid animation named after the entity, looping.
class AttrezzoRigidAnimBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "mirror_player": a collider; a reflecting technique (sharp near the mirror zone, blurred with a
/// rippled normal map elsewhere) and a CubemapFinder that gives it the nearest captured cube map
/// and, as the mesh's pre-render step, tells its shader where that cube map was captured.
class MirrorBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "mirror_player_rigidanim": a mirror moved by the rigid animation named after the entity
/// (looping, driving its body), without a collider.
class MirrorRigidAnimBuilder : public MirrorBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "nubes": the cloud plane, drawn with the cloud technique in the first layer.
class PlanoNubesBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// Registers the templates above with the scene parser.
void registerLevelLookBuilders();
