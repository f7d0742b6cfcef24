/*
 * Builds the "particles" scene template. beginEntity attaches a group loaded by the entity's name,
 * and an obj element whose particle_type is not "none" reloads that group with the named one.
 * registerParticleBuilders gives the parser a factory that makes a new builder on each call.
 */
#include "game/particles/ParticlesBuilder.h"

#include <memory>

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/particles/ParticleGroupComp.h"

void ParticlesBuilder::beginEntity(Entity* entity) {
  group_ = new ParticleGroupComp;
  group_->loadGroup(entity->getName());
  // When the entity refuses the component, the group is deleted and group_ is left null, so
  // onElement ignores the entity's later elements.
  if (!entity->addComponent(group_)) {
    delete group_;
    group_ = nullptr;
  }
}

void ParticlesBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  EntityBuilder::onElement(entity, elem, atts);
  if (elem != "obj" || group_ == nullptr) return;
  const std::string type = atts.getString("particle_type", "none");
  if (type == "none") return;
  group_->clearSystems();
  group_->loadGroup(type);
}

void registerParticleBuilders() {
  XMLSceneParser::registerBuilder("particles", []() -> std::unique_ptr<EntityBuilder> {
    return std::unique_ptr<EntityBuilder>(new ParticlesBuilder);
  });
}
