#pragma once
// Base of the in-process level tests: one offscreen device and the shared
// effect for the whole program, as in the game, where meshes keep their buffers
// for the life of the process. Each test has its own game and scene hooks.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/GameSceneHooks.h"
#include "game/ai/AIManager.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/CameraComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/DemoGame.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/logic/LogicController.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/ColliderComp.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

class LevelSuite : public ::testing::Test {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  static void SetUpTestSuite() {
    d3dDevice = gfxtest::makeDevice(kWidth, kHeight);
    if (d3dDevice == nullptr) return;
    RenderDevice::set(&adapter);
    // Held for the whole run so the GL context stays current between frames.
    lockRenderMutex();
    Application::width = kWidth;
    Application::height = kHeight;
    // What the program reads from data/config.xml: the frame's targets take this size.
    Config::get().x_res = kWidth;
    Config::get().y_res = kHeight;
    GameSceneHooks::installGlobals();
    if (loadEffectFile("ingame/techniques", false)) GameSceneHooks::installEffectBackend();
  }
  static void TearDownTestSuite() {
    GameSceneHooks::releaseGraphics();
    releaseEffects();
    if (d3dDevice) d3dDevice->Release();
    d3dDevice = nullptr;
    unlockRenderMutex();
    RenderDevice::set(nullptr);
  }

  /// A blow on the target's character, landing where it stands.
  static void strike(Entity* target, int damage, const Vector3& dir, const Vector3& force, bool unlock) {
    EventParams blow;
    blow["damage"] = damage;
    blow["damageType"] = 1;
    blow["damageDir"] = dir;
    blow["force"] = force;
    blow["isUnlockType"] = unlock;
    blow["contactPos"] = target->getPosition();
    AIManager::get().sendMessage(static_cast<int>(target->getId()), "processImpact", &blow);
  }

  static inline GraphicsDevice adapter;
  GameSceneHooks hooks;
  DemoGame game;
};

// The sample level on the stepped clock: loaded as the game loads it, then played a frame of
// kDt at a time, the game's timer reading a clock that only the frames move.
class SteppedLevel : public LevelSuite {
 protected:
  static constexpr float kDt = 1.0f / 30.0f;

  /// Takes the input, boots the game and loads the level (its first frame run).
  void startLevel() {
    ASSERT_NE(d3dDevice, nullptr);
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
    GameTimer::get() = GameTimer(&steppedClock);
    SceneHooks::set(&hooks);
    game.setScreenSize(kWidth, kHeight);
    game.boot();
    SceneManager::get().changeScene(1);
    step();
  }
  /// Ends the game and gives the input and the timer back.
  void endLevel() {
    platform::Keyboard::releaseAll();
    game.end();
    SceneHooks::set(nullptr);
    platform::SdlSession::releaseInput();
    GameTimer::get() = GameTimer();
  }
  /// One frame: the clock moves frameDt, then the input and the game's update. The timer's
  /// deltas are what its tick makes of a steady frameDt (0 for the level while it is paused).
  void step() {
    lockRenderMutex();
    now += frameDt;
    clockMs = 5000 + static_cast<uint32_t>(std::lround(now * 1000.0f));
    GameTimer& timer = GameTimer::get();
    timer.clockDelta = frameDt * timer.timeScale;
    timer.delta = timer.isPaused() ? 0.0f : timer.clockDelta;
    timer.frameTime = timer.delta;
    InputManager::get().update(timer.delta);  // as the program's frame hands it on
    game.update();
    unlockRenderMutex();
  }

  /// One frame; a walk given (units a second) is pushed into the body's controller before the
  /// step, as the character's own moves are, so whatever stands in the way stops it.
  void frame(const Vector3& walk = Vector3()) {
    if (walk.x != 0.0f || walk.z != 0.0f) body->translate(walk * frameDt);
    step();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  /// Frames (with the walk) until `done` holds, at most `max`; how many it took, 0 when it did
  /// not come to hold.
  int runUntil(const std::function<bool()>& done, int max, const Vector3& walk = Vector3()) {
    for (int i = 1; i <= max; ++i) {
      frame(walk);
      if (done()) return i;
    }
    return 0;
  }
  /// Puts the player's body down at the point (it drops from half a unit above) and waits until
  /// it stands there.
  bool standAt(const Vector3& at) {
    body->setTransform(at + Vector3(0, 0.5f, 0), D3DXQUATERNION(0, 0, 0, 1));
    player->getTransform()->setPosition(at);
    return runUntil([&] { return body->isOnGround() && std::fabs(player->getPosition().y - at.y) < 0.3f; }, 60);
  }

  /// Loads the level as the program starts it, the level script's "commandOn" being the
  /// player's switch, and finds the player once its first frames have run.
  void startPlayedLevel() {
    ControlSettings::get().registerSwitches(
        [](const std::string& name, bool* value) { LogicController::get().registerPersistentParam(name, value); });
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
  }
  /// A blow that kills the player.
  void killPlayer() { strike(player, 1000, Vector3(0, 0, 1), Vector3(), false); }
  /// Wakes both arena guardians and fells them with two rounds of the player's blows (100
  /// each, so the second kills), `settle` frames after the waking and after each round.
  std::vector<Entity*> fellGuardians(int settle) {
    std::vector<Entity*> guardians;
    for (const char* name : {"guardian_a", "guardian_b"}) {
      Entity* g = EntityManager::get().getEntityByName(name);
      EXPECT_NE(g, nullptr) << name;
      if (g == nullptr) return guardians;
      g->enable();
      guardians.push_back(g);
    }
    frames(settle);
    for (int round = 0; round < 2; ++round) {
      for (Entity* g : guardians) strike(g, 100, Vector3(0, 0, -1), Vector3(0, 1, -2), true);
      frames(settle);
    }
    return guardians;
  }

  /// The static level solid the point is inside of, or empty: a ray up (tilted off the grid's
  /// edges) crosses a closed mesh, or a ground surface above the point, an odd number of times.
  static std::string solidAround(const Vector3& p) {
    btCollisionWorld* world = BulletPhysicsManager::get().getWorld();
    const btVector3 from(p.x, p.y, p.z);
    const btVector3 to = from + btVector3(0.0123f, 1.0f, 0.0071f) * 500.0f;
    btCollisionWorld::AllHitsRayResultCallback hits(from, to);
    world->rayTest(from, to, hits);
    std::map<const btCollisionObject*, int> crossings;
    for (int i = 0; i < hits.m_collisionObjects.size(); ++i) ++crossings[hits.m_collisionObjects[i]];
    for (const auto& c : crossings) {
      const btCollisionObject* o = c.first;
      if (!o->isStaticObject() || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
      if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
      if (c.second % 2 == 1) {
        const auto* collider = static_cast<const ColliderComp*>(o->getUserPointer());
        return collider && collider->getOwner() ? collider->getOwner()->getName() : std::string("?");
      }
    }
    return std::string();
  }

  /// The player's entity, its body and the level's death watch, once the level stands.
  void findPlayer() {
    EntityManager& em = EntityManager::get();
    player = em.getEntityByName("player");
    ASSERT_NE(player, nullptr);
    body = player->findComponent<CharacterControllerComp>();
    ASSERT_NE(body, nullptr);
    Entity* watchEntity = em.getEntityByTag("victoryCondition");
    ASSERT_NE(watchEntity, nullptr);
    watch = watchEntity->getComponent<DemoSceneVictoryCondComp>();
    ASSERT_NE(watch, nullptr);
  }

  float frameDt = kDt;  ///< seconds each frame takes on the clock
  float now = 0.0f;     ///< seconds of game time since the level started loading
  Entity* player = nullptr;
  CharacterControllerComp* body = nullptr;
  DemoSceneVictoryCondComp* watch = nullptr;

 private:
  static uint32_t steppedClock() { return clockMs; }
  static inline uint32_t clockMs = 5000;
};

// The sample level seen through the player's camera once the opening flight has handed the view
// to it, the window having the focus so that the mouse turns it.
class PlayerCameraLevel : public SteppedLevel {
 protected:
  /// Finds the main camera and its controller and plays on until the flight hands the view over.
  void takePlayerCamera() {
    Entity* holder = EntityManager::get().getEntityByName("mainCamera");
    ASSERT_NE(holder, nullptr);
    camera = holder->getComponent<CameraComp>();
    controller = holder->getComponent<ThirdPCameraController>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(runUntil([&] { return hooks.getActiveCamera() == camera; }, 600));
    InputManager::get().onFocusGained();
  }
  /// The point in the camera's clip space.
  void clip(const Vector3& p, float c[4]) const {
    const D3DXMATRIX& m = camera->viewProjection;
    for (int j = 0; j < 4; ++j) c[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  }
  /// Whether clip-space coordinates lie inside the picture.
  static bool inside(const float c[4]) { return c[3] > 0.0f && std::fabs(c[0]) <= c[3] && std::fabs(c[1]) <= c[3]; }
  /// Whether the point lies inside the picture.
  bool inView(const Vector3& p) const {
    float c[4];
    clip(p, c);
    return inside(c);
  }

  /// Turns the player to face the way given (radians) and puts her camera behind her afresh.
  void behindHer(float yaw) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, 0.0f, 0.0f);
    player->getTransform()->setRotation(q);
    controller->follow("player");
  }
  /// Puts the player down at the point facing the way given (radians), her camera behind her as
  /// at a respawn.
  void placeAt(const Vector3& at, float yaw) {
    ASSERT_TRUE(standAt(at));
    behindHer(yaw);
    frames(30);
  }

  CameraComp* camera = nullptr;
  ThirdPCameraController* controller = nullptr;
};
