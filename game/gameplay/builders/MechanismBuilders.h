#pragma once
// The builders of the level's solid world and its mechanisms: terrain,
// platforms moved by keyframed rigid animations (started by smashes, touches,
// rising paths or the end of a fight), the falling bridge, fans, air jets and
// props animated through bones. Rigid animations come from
// data/animation/rigid/<entity name>.xml and always drive the entity's body.
#include "game/core/EntityBuilder.h"

class RigidAnimationComp;

/// Whether a rigid animation repeats: as its file says, always or never.
enum class RigidRepeat { FromFile, On, Off };
/// Adds the rigid animation of data/animation/rigid/<entity name>.xml, driving the entity's body.
RigidAnimationComp* addRigidAnimation(Entity* entity, bool autoPlay, RigidRepeat repeat);

/// "terrain", "terreno": collider and mass-0 body; a mesh of 10000 vertices or more loses the body.
class TerrainBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "bridge": collider, mass-0 body and the falling bridge.
class BridgeBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "dash_rigidanim": collider, static body and the falling bridge (no rigid animation).
class DashRigidAnimBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "kinematic_rotator": collider and static body.
class RotationPlatformBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "galleta_centro": collider, mass-0 body and the cookie puzzle's centre.
class GalletaCentroBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "trigger_start_anim": collider, static body, a rigid animation that waits to be started and plays once.
class KinematicPlatformBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "ventilador": collider, static body, a looping rigid animation and the fan.
class VentiladorBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "smash_rigidanim": terrain's collider and body; a rigid animation started by a smash on the nearest source.
class SmashRigidAnimBuilder : public TerrainBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "galleta_rigidanim": collider, static body, a rigid animation started when the entity is smashed.
class GalletaRigidAnimBuilder : public TerrainBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity*) override {}
};

/// "trigger_rigidanim": tagged "trigger_rigidanim"; a platform of a rising path with its "platform_up" sound.
class TriggerRigidAnimBuilder : public TerrainBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity*) override {}
};

/// "trigger_visible_rigidanim": a rigid animation played by a touch while the player is visible.
class VisibleRigidAnimBuilder : public TerrainBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity*) override {}
};

/// "win_animated": a rigid animation (looping, except for "puerta2") started when the nearest fight ends.
class WinRigidAnimBuilder : public TerrainBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity*) override {}
};

/// "atrezzo_anim_bones": a prop animated on a skeleton of the no-biped list, playing idle.
class AttrezzoBonesAnimBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "smash_bones_anim": a bone-animated platform started by a smash on the nearest source, with its sounds.
class SmashBonesAnimBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "win_bones_anim": a bone-animated platform started when the nearest fight ends, with its sounds.
class WinBonesAnimBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "airjet": collider, mass-0 body, the air jet (hover at 8, ascent 550), its particles and looping sound.
class AirjetBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// Registers the templates above and the component template "smash_platform_manager".
void registerMechanismBuilders();
