/*
 * Routes each child element of a scene-file object: render elements go to the handler made by the
 * installed factory, mesh names go to the installed collision hook, and transform and parent
 * elements go straight onto the entity. The factory and hook are file-wide statics, so they must
 * be installed before builders are made; a builder made without a factory has no handler for its
 * whole life.
 */
#include "game/core/EntityBuilder.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityElementHandler.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"

namespace {
EntityBuilder::HandlerFactory g_factory = nullptr;
EntityBuilder::CollisionShapeHook g_collisionHook = nullptr;

bool isRenderElement(const std::string& e) {
  return e == "mat" || e == "mix_diffuse" || e == "mix_normal" || e == "mix" || e == "mix_map";
}
}  // namespace

void EntityBuilder::setHandlerFactory(HandlerFactory factory) { g_factory = factory; }
void EntityBuilder::setCollisionShapeHook(CollisionShapeHook hook) { g_collisionHook = hook; }

EntityBuilder::EntityBuilder() {
  // The handler is taken once here; a factory installed later does not reach builders that already
  // exist.
  if (g_factory != nullptr) handler_ = g_factory();
}

EntityBuilder::~EntityBuilder() = default;

void EntityBuilder::beginEntity(Entity*) {}
void EntityBuilder::endEntity(Entity*) {}
void EntityBuilder::setCameraProperties(float, float, float) {}

void EntityBuilder::createCollisionShape(Entity* entity, const std::string& meshName) {
  if (entity != nullptr && g_collisionHook != nullptr) g_collisionHook(*entity, meshName);
}

void EntityBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  if (entity == nullptr) return;
  const std::string& tag = entity->getTag();
  if (elem == "mesh") {
    // A spline's mesh element gets neither render components nor a collision shape.
    if (tag == "spline") return;
    const std::string name = atts.getString("name", "");
    // Triggers skip the render handler but still get a collision shape from the mesh name on the
    // next line.
    if (tag != "trigger" && handler_) handler_->onElement(*this, *entity, elem, atts);
    createCollisionShape(entity, name);
  } else if (elem == "collision_mesh") {
    createCollisionShape(entity, atts.getString("name", ""));
  } else if (elem == "rgb_multiply" || elem == "mat") {
    if (tag != "trigger" && handler_) handler_->onElement(*this, *entity, elem, atts);
  } else if (isRenderElement(elem)) {
    if (handler_) handler_->onElement(*this, *entity, elem, atts);
  } else if (elem == "transform") {
    // Without the attribute there is no pose to take; the entity keeps its own.
    if (!atts.has("transform")) {
      Log::warning("entity %s: transform element without a transform attribute", entity->getName().c_str());
      return;
    }
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    atts.getMatrix("transform", m);
    entity->getTransform()->setWorldMatrix(m);
  } else if (elem == "parent") {
    Entity* parent = EntityManager::get().getEntityByName(atts.getString("name", ""));
    // A self-link is refused, and an unknown name finds no entity, so the current parent is kept
    // in both cases.
    if (parent != nullptr && parent != entity) entity->setParent(parent);
  }
}

void EntityBuilder::onElementEnd(Entity* entity, const std::string& elem) {
  if (entity != nullptr && handler_) handler_->onElementEnd(*this, *entity, elem);
  // Cleared when the object closes, so getMeshComp returns null afterwards.
  if (elem == "obj") meshComp_ = nullptr;
}
