#include "game/gameplay/AnimationBodyHooks.h"

#include <btBulletDynamicsCommon.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

bool translateCharacter(Entity* root, const Vector3& delta) {
  CharacterControllerComp* body = root != nullptr ? root->findComponent<CharacterControllerComp>() : nullptr;
  if (body == nullptr) return false;
  body->translate(delta);
  return true;
}

Component* findAnimatedBody(Entity* entity) {
  PhysicBodyComp* body = entity != nullptr ? entity->findComponent<PhysicBodyComp>() : nullptr;
  if (body == nullptr) return nullptr;
  // A body without mass that an animation moves is kinematic: Bullet then gives it the
  // velocity of its motion, so what stands on it is carried and woken, not left behind.
  // A body whose shape could not be made was never built: there is nothing to flag.
  btCollisionObject* object = body->getCollisionObject();
  btRigidBody* rigid = object != nullptr ? btRigidBody::upcast(object) : nullptr;
  if (rigid != nullptr && rigid->getInvMass() == 0.0f) {
    rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rigid->setActivationState(DISABLE_DEACTIVATION);
  }
  return body;
}

void placeBody(Component* body, const Vector3& position, const D3DXQUATERNION& rotation) {
  static_cast<PhysicBodyComp*>(body)->setTransform(position, rotation);
}

}  // namespace

void installAnimationBodyHooks() {
  AnimationComp::setBodyTranslator(&translateCharacter);
  RigidAnimationComp::setBodyHooks(&findAnimatedBody, &placeBody);
}
