/*
 * Gives its entity an eased trail toward another entity's transform. follow picks the target by
 * tag and snaps onto it, and update blends the stored trail toward the target each frame and turns
 * to face the motion. The factory builds named follower entities for the level scripts. With no
 * target, update does nothing.
 */
#include "game/ai/FollowerBehavior.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/TransformComp.h"

namespace {
// Share of the gap to the followed entity closed each frame.
constexpr float kEase = 0.03f;
}  // namespace

FollowerBehavior::~FollowerBehavior() { GameplayManager::get().removeComponent(this); }

void FollowerBehavior::init() {
  followed = nullptr;
  ownTransform = getTransform();
  trailPosition = Vector3();
  GameplayManager::get().addComponent(this);
}

void FollowerBehavior::follow(const std::string& tag) {
  // The test compares the followed entity's name with the tag, so asking again with that name
  // keeps the current trail.
  if (followed != nullptr && followed->getOwner() != nullptr && followed->getOwner()->getName() == tag) return;
  Entity* leader = EntityManager::get().getEntityByTag(tag);
  if (leader == nullptr) {
    Log::errorOnce("follow:" + tag, "follow: no entity is tagged \"%s\"; the follower keeps its target",
                   tag.c_str());
    return;
  }
  followed = leader->getTransform();
  // The trail and the entity start on the leader, so easing begins with no gap.
  trailPosition = followed->getPosition();
  ownTransform->setPosition(trailPosition);
}

void FollowerBehavior::update() {
  if (followed == nullptr) return;
  const Vector3 p = trailPosition;
  const Vector3& f = followed->getPosition();
  // With the trail at 0 and the target at 10, one frame gives 0.3 and the next gives 0.591.
  trailPosition = trailPosition * (1.0f - kEase) + f * kEase;
  ownTransform->setPosition(trailPosition);
  // Face the way the trail moved this frame; a still trail keeps its facing.
  const Vector3 motion = f - p;
  if (motion.lengthSq() <= 0.0f) return;
  const float angle = ownTransform->getAngleTo(trailPosition + motion);
  Log::dbg("angle %.2f\n", angle);
  ownTransform->rotateY(angle);
}

Entity* createEntityFollower(const std::string& name) {
  EntityManager& entities = EntityManager::get();
  // An existing entity is returned untouched, whatever its tag or components.
  if (Entity* existing = entities.getEntityByName(name)) return existing;
  Entity* entity = new Entity;
  entity->setName(name);
  entity->setTag("playerFollower");
  entity->addComponent(new FollowerBehavior);
  entity->init();
  entities.addEntity(entity);
  return entity;
}

void registerFollowerFactory() {
  LogicParams::get().setFactory("entityFollower", [](std::string name) { return createEntityFollower(name); });
}
