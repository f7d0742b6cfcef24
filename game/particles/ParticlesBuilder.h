#pragma once
// The "particles" scene template: an entity playing the particle group named
// after it, or the group its `particle_type` names.
#include <string>

#include "game/core/EntityBuilder.h"

class ParticleGroupComp;

class ParticlesBuilder : public EntityBuilder {
 public:
  /// Attaches a group loaded from the file named after the entity.
  void beginEntity(Entity* entity) override;
  /// On the obj itself, a `particle_type` other than "none" replaces the group by that one.
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;

 private:
  ParticleGroupComp* group_ = nullptr;
};

/// Registers the particle templates with the scene parser. Safe to call more than once.
void registerParticleBuilders();
