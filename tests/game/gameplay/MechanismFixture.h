#pragma once
// A real Bullet world with a scripted player for the level mechanics: the
// player is a capsule on a kinematic character body, tagged and named
// "player", whose controller records the states asked of it and the messages
// it receives. Frames run the input snapshot, the gameplay list and the
// physics step at 1/60 s, with game time stepped by a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/aicontroller.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/GameplayManager.h"
#include "tests/game/physics/PhysicsFixture.h"

/// The player's controller: remembers what was asked of it.
class RecordingController : public aicontroller {
 public:
  void init() override { AIManager::get().registerController(this); }
  void requestState(const std::string& name) override { states.push_back(name); }
  bool onMessage(const std::string& name, EventParams* params) override {
    messages.push_back(name);
    if (params != nullptr) lastParams = *params;
    return true;
  }
  std::vector<std::string> states;
  std::vector<std::string> messages;
  EventParams lastParams;
};

class MechanismFixture : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    clockMs() = 100000;
    GameTimer::get().setClock(&fakeClock);
    GameTimer::get().delta = GameTimer::get().smoothedDelta = kDt;
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
    AIManager::get().clear();
    addFloor(0.0f);
  }
  void TearDown() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    AIManager::get().clear();
    EventDispatcher::get().clear();
    GameTimer::get().setClock(nullptr);
    PhysicsFixture::TearDown();
  }

  /// The player standing at position (feet), with its recording controller.
  Entity* addPlayer(const Vector3& position) {
    Entity* e = new Entity;
    e->setName("player");
    e->setTag("player");
    e->setPosition(position);
    ColliderComp* capsule = new ColliderComp;
    capsule->createCapsule(0.3f, 1.0f);
    capsule->setOffset(Vector3(0.0f, 0.8f, 0.0f));
    e->addComponent(capsule);
    playerBody = new KinematicCharacterRigidbodyComp;
    e->addComponent(playerBody);
    controller = new RecordingController;
    e->addComponent(controller);
    EntityManager::get().addEntity(e);
    e->init();
    player = e;
    return e;
  }
  /// A registered entity at position; the caller adds components and calls init.
  static Entity* addLevelEntity(const std::string& name, const Vector3& position, const std::string& tag = "") {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag(tag.empty() ? name : tag);
    e->setPosition(position);
    EntityManager::get().addEntity(e);
    return e;
  }
  void frame() {
    clockMs() += 17;  // about 1/60 s of game time
    InputManager::get().update(kDt);
    GameplayManager::get().update();
    manager.stepFrame(kDt);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  float playerHeight() const { return player->getPosition().y; }

  static uint32_t& clockMs() {
    static uint32_t ms = 0;
    return ms;
  }
  static uint32_t fakeClock() { return clockMs(); }

  Entity* player = nullptr;
  KinematicCharacterRigidbodyComp* playerBody = nullptr;
  RecordingController* controller = nullptr;
};
