#pragma once
// A real Bullet world through the manager, with helpers that build entities
// the way the builders do: transform, collider with its shape, then the body.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"
#include "game/physics/TriggerbodyComp.h"

class PhysicsFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    Config::get().fullscreen = false;
    GameTimer::get().timeScale = 1.0f;
    manager.init();
  }
  void TearDown() override {
    entities.clear();
    manager.clear();
  }

  Entity* makeEntity(const std::string& name, const Vector3& position) {
    entities.push_back(std::make_unique<Entity>());
    Entity* e = entities.back().get();
    e->setName(name);
    e->getTransform()->setPosition(position);
    return e;
  }
  static ColliderComp* addCollider(Entity* e) {
    auto* c = new ColliderComp();
    e->addComponent<ColliderComp>(c);
    return c;
  }
  /// A box body with the given half extents; mass 0 makes it static.
  DynamicRigidbodyComp* addBox(const std::string& name, const Vector3& position, const Vector3& half, float mass) {
    Entity* e = makeEntity(name, position);
    addCollider(e)->createBox(-half, half);
    auto* body = new DynamicRigidbodyComp();
    body->mass = mass;
    e->addComponent<DynamicRigidbodyComp>(body);
    e->init();
    return body;
  }
  /// A capsule character (radius 0.3, height 1) whose centre starts at position.
  KinematicCharacterRigidbodyComp* addCharacter(const std::string& name, const Vector3& position) {
    Entity* e = makeEntity(name, position);
    addCollider(e)->createCapsule(0.3f, 1.0f);
    auto* body = new KinematicCharacterRigidbodyComp();
    e->addComponent<KinematicCharacterRigidbodyComp>(body);
    e->init();
    return body;
  }
  /// A trigger box; with a filter it reports its own contacts.
  TriggerbodyComp* addTrigger(const std::string& name, const Vector3& position, const Vector3& half,
                              bool filtered = false, int16_t group = 64, int16_t mask = 32) {
    Entity* e = makeEntity(name, position);
    addCollider(e)->createBox(-half, half);
    auto* body = new TriggerbodyComp();
    if (filtered) body->setCollisionFilter(group, mask);
    e->addComponent<TriggerbodyComp>(body);
    e->init();
    return body;
  }
  /// A large static floor box whose top is at height y.
  DynamicRigidbodyComp* addFloor(float y = 0.0f) {
    return addBox("floor", Vector3(0, y - 0.5f, 0), Vector3(50, 0.5f, 50), 0.0f);
  }
  void frames(int count, float dt = kDt) {
    for (int i = 0; i < count; ++i) manager.stepFrame(dt);
  }
  static Vector3 bodyOrigin(PhysicBodyComp* b) {
    Vector3 v;
    b->getBodyOrigin(v);
    return v;
  }
  /// Where the sync puts the entity: the motion state of a rigid body, else the object itself.
  static Vector3 syncedOrigin(DynamicRigidbodyComp* b) {
    btTransform t;
    b->getRigidBody()->getMotionState()->getWorldTransform(t);
    return Vector3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
  }
  static Vector3 entityPosition(PhysicBodyComp* b) { return b->getOwner()->getPosition(); }

  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  std::vector<std::unique_ptr<Entity>> entities;
};
