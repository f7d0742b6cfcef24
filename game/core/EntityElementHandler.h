#pragma once
// The part of an entity builder that lives above the core: the render side
// (mesh component, materials, blend maps) reads the scene-file elements the
// core cannot interpret. One handler serves one builder, so one obj element.
#include <string>

class AttributeMap;
class Entity;
class EntityBuilder;

class EntityElementHandler {
 public:
  virtual ~EntityElementHandler() = default;
  /// A start element the builder base hands on ("mesh", "mat", "mix_diffuse", "mix_normal", "mix", "mix_map", "rgb_multiply").
  virtual void onElement(EntityBuilder& builder, Entity& entity, const std::string& elem,
                         const AttributeMap& atts) = 0;
  /// An end element inside the obj, and the obj's own end when a subclass forwards it.
  virtual void onElementEnd(EntityBuilder& builder, Entity& entity, const std::string& elem) = 0;
};
