#pragma once
// A character body without a physics world, for tests of components that only
// ask it about the ground: the ground test answers from `grounded`, the ground
// entity's name from `ground`; everything else is inert.
#include <string>

#include "game/physics/CharacterControllerComp.h"

class FakeCharacterBody : public CharacterControllerComp {
 public:
  bool checkGround(PhysicBodyComp** out) override {
    if (out != nullptr) *out = nullptr;
    return grounded;
  }
  std::string getGroundEntityName() override { return ground; }
  void jump() override {}
  void setGravity(float) override {}
  float getGravity() const override { return 0.0f; }
  void setJumpSpeed(float) override {}
  float getJumpSpeed() const override { return 0.0f; }
  void setFallSpeed(float) override {}
  void setVerticalVelocity(float) override {}
  float getVerticalVelocity() const override { return 0.0f; }
  bool isTrigger() const override { return false; }
  float getMass() const override { return 1.0f; }
  btTransform getWorldTransform() const override { return btTransform::getIdentity(); }
  void setWorldTransform(const btTransform&) override {}
  btCollisionObject* getCollisionObject() const override { return nullptr; }

  bool grounded = true;  ///< What checkGround answers.
  std::string ground;    ///< What getGroundEntityName answers.
};
