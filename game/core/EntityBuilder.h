#pragma once
// Turns the child elements of one scene-file obj element into components of
// one entity. The base reads what every object shares: pose, parent, render
// mesh and materials (through the render side's element handler) and the
// collision shape (through the physics side's hook). Each template's subclass
// adds the components of its kind in beginEntity and endEntity.
#include <memory>
#include <string>

class AttributeMap;
class Component;
class Entity;
class EntityElementHandler;

class EntityBuilder {
 public:
  /// Makes the render side's element handler for a new builder (null: render elements are ignored).
  typedef std::unique_ptr<EntityElementHandler> (*HandlerFactory)();
  /// Shapes the entity's collider from the collision mesh of the name (the physics side installs it).
  typedef void (*CollisionShapeHook)(Entity& entity, const std::string& meshName);

  /// No mesh component, no open material; takes a render handler from the installed factory.
  EntityBuilder();
  EntityBuilder(const EntityBuilder&) = delete;
  EntityBuilder& operator=(const EntityBuilder&) = delete;
  virtual ~EntityBuilder();

  /// Called right after the entity is made, before any element. Base: nothing.
  virtual void beginEntity(Entity* entity);
  /// Called when the obj closes, after the entity is registered. Base: nothing.
  virtual void endEntity(Entity* entity);
  /// Every start element of the obj, the obj itself included.
  virtual void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts);
  /// Every end element inside the obj.
  virtual void onElementEnd(Entity* entity, const std::string& elem);
  /// Camera builders store the field of view (degrees) and clip distances of a properties element. Base: nothing.
  virtual void setCameraProperties(float fov, float znear, float zfar);

  /// Shapes the entity's collider from the named collision mesh, when the physics side is installed.
  void createCollisionShape(Entity* entity, const std::string& meshName);

  /// The mesh component made by this object's mesh element, or null.
  Component* getMeshComp() const { return meshComp_; }
  /// Set by the render handler when it makes the mesh component.
  void setMeshComp(Component* comp) { meshComp_ = comp; }

  /// Installs the render side's handler factory (null removes it).
  static void setHandlerFactory(HandlerFactory factory);
  /// Installs the physics side's collision-shape hook (null removes it).
  static void setCollisionShapeHook(CollisionShapeHook hook);

 private:
  std::unique_ptr<EntityElementHandler> handler_;
  Component* meshComp_ = nullptr;
};

/// The factory a scene parser registers for a template: a new builder of type T.
template <class T>
std::unique_ptr<EntityBuilder> newBuilder() {
  return std::unique_ptr<EntityBuilder>(new T);
}
