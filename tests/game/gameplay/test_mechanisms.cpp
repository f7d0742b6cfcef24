// The level mechanics in a real Bullet world with a scripted player: the air
// jet's states and the states it asks of the player, the falling bridge's
// fall and bounces, the rising path (also as the level script starts it), the
// fan's impacts, and the animations started by a smash or by the end of a fight.
#include <cmath>

#include "game/ai/BTGuardian.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/core/services/ScriptHooks.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/mechanisms/AirjetComp.h"
#include "game/gameplay/mechanisms/FallingBridgeComp.h"
#include "game/gameplay/mechanisms/RisePlatformComp.h"
#include "game/gameplay/mechanisms/SmashAnimByDistanceComp.h"
#include "game/gameplay/mechanisms/VentiladorComp.h"
#include "game/gameplay/mechanisms/WinCombatAnimComp.h"
#include "game/logic/LogicManager.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CollisionMeshCache.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "tests/game/gameplay/MechanismFixture.h"
#include "tests/game/physics/FakeCharacterBody.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int kSpace = 0x20;

// ---------------------------------------------------------------- air jet

class AirJet : public MechanismFixture {
 protected:
  void SetUp() override {
    MechanismFixture::SetUp();
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
  }
  void TearDown() override {
    platform::Keyboard::releaseAll();
    InputManager::get().update(kDt);
    MechanismFixture::TearDown();
    platform::SdlSession::releaseInput();
  }
  AirjetComp* addJet(const Vector3& at) {
    Entity* e = addLevelEntity("airjet_column", at, "airjet");
    AirjetComp* jet = new AirjetComp;
    jet->setTargetHeight(8.0f);
    jet->setAscentRate(550.0f);
    e->addComponent(jet);
    e->init();
    jet->onSceneLoaded();
    return jet;
  }
  // Runs frames until the jet is in the state (true) or max frames pass.
  bool until(AirjetComp* jet, const std::string& state, int max) {
    for (int i = 0; i < max; ++i) {
      frame();
      if (jet->getState() == state) return true;
    }
    return false;
  }
};

TEST_F(AirJet, LiftsHoversReleasesAJumpAndLetsGoOnce) {
  addPlayer(Vector3(4.0f, 0.0f, 0.0f));
  AirjetComp* jet = addJet(Vector3());
  frames(10);
  EXPECT_TRUE(controller->states.empty()) << "outside the column nothing is asked";
  EXPECT_EQ(jet->getState(), "defaultState");

  player->setPosition(Vector3(0.5f, 0.0f, 0.0f));
  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.5f, 0.8f, 0.0f)));
  ASSERT_TRUE(until(jet, "uppingState", 5));
  EXPECT_EQ(controller->states, std::vector<std::string>{"jumpAscendAirjet"});
  ASSERT_TRUE(until(jet, "oscilateState", 600)) << "the column carries the player up to the hover";
  EXPECT_GE(jet->playerHeight, 8.0f);

  // Two seconds of hover: held within the band, bobbing about where it stopped.
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 120; ++i) {
    frame();
    low = std::min(low, playerHeight());
    high = std::max(high, playerHeight());
  }
  EXPECT_EQ(jet->getState(), "oscilateState");
  EXPECT_GT(low, 5.0f);
  EXPECT_LT(high, 11.0f);
  EXPECT_EQ(playerBody->getGravity(), 0.0f);
  EXPECT_EQ(controller->states.size(), 1u) << "hovering asks nothing more";

  // A held jump: the jet lets the player rise and, once it stops rising, asks for the ascent again.
  platform::InputInjector::key(kSpace, true);
  frame();
  platform::InputInjector::key(kSpace, false);
  EXPECT_EQ(jet->getState(), "jumpingState");
  frames(11);  // within 0.2 s the jet does not look at the player
  EXPECT_EQ(jet->getState(), "jumpingState");
  playerBody->setVerticalVelocity(-1.0f);  // it falls: it has stopped rising
  frames(3);
  EXPECT_NE(jet->getState(), "jumpingState");
  EXPECT_EQ(controller->states, (std::vector<std::string>{"jumpAscendAirjet", "jumpAscendAirjet"}));

  // Out of the column: "jumpDescend" once, then nothing.
  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(5.0f, 9.0f, 0.0f)));
  frames(5);
  EXPECT_EQ(jet->getState(), "defaultState");
  EXPECT_EQ(controller->states.back(), "jumpDescend");
  EXPECT_EQ(controller->states.size(), 3u);
}

TEST_F(AirJet, TheColumnsEdgesAndAPlayerAboveTheHover) {
  // The inside test on a still player: XZ within 2.0, no lower than 1.0 below the jet.
  Entity* p = addLevelEntity("player", Vector3(), "player");
  auto* body = new FakeCharacterBody;
  p->addComponent("Body", body);
  p->init();
  AirjetComp* jet = addJet(Vector3(0.0f, 10.0f, 0.0f));
  const struct {
    Vector3 at;
    bool inside;
  } cases[] = {
      {{2.0f, 10.0f, 0.0f}, true},  {{2.01f, 10.0f, 0.0f}, false}, {{0.0f, 9.0f, 0.0f}, true},
      {{0.0f, 8.99f, 0.0f}, false}, {{0.0f, 500.0f, 1.0f}, true},
  };
  for (const auto& c : cases) {
    p->setPosition(c.at);
    jet->update();
    EXPECT_EQ(jet->playerInside, c.inside) << c.at.x << " " << c.at.y;
  }
  p->setPosition(Vector3(50.0f, 0.0f, 0.0f));
  jet->update();

  // Entering above the hover: not lifted; it sinks, then hovers.
  p->setPosition(Vector3(0.0f, 30.0f, 0.0f));
  jet->update();
  jet->update();
  EXPECT_EQ(jet->getState(), "downingState");
  p->setPosition(Vector3(0.0f, 17.9f, 0.0f));
  jet->update();
  jet->update();
  EXPECT_EQ(jet->getState(), "oscilateState");
}

TEST_F(AirJet, ALevelWithoutPlayerLeavesTheJetWaiting) {
  AirjetComp* jet = addJet(Vector3());
  frames(3);
  EXPECT_EQ(jet->getState(), "defaultState");
  EXPECT_FALSE(jet->playerInside);
}

// ---------------------------------------------------------------- falling bridge

class Bridge : public MechanismFixture {
 protected:
  // An upright slab (0.5 x 7 x 3) standing on its foot at position, as the "bridge" template builds it.
  FallingBridgeComp* addBridge(const Vector3& at) {
    Entity* e = addLevelEntity("falling_bridge", at, "bridge");
    ColliderComp* collider = new ColliderComp;
    collider->createBox(Vector3(-0.25f, 0.0f, -1.5f), Vector3(0.25f, 7.0f, 1.5f));
    e->addComponent(collider);
    auto* body = new DynamicRigidbodyComp;
    body->mass = 0.0f;
    e->addComponent(body);
    bridge = new FallingBridgeComp;
    e->addComponent(bridge);
    e->init();
    bridgeEntity = e;
    return bridge;
  }
  // Turn of the body about Z since it stood up, from where its top now points.
  float bodyAngle() const {
    const btTransform t = bridgeEntity->getComponent<DynamicRigidbodyComp>()->getWorldTransform();
    const btVector3 up = t.getBasis() * btVector3(0, 1, 0);
    return std::atan2(-up.x(), up.y());
  }
  bool runUntil(const std::string& state, int max) {
    for (int i = 0; i < max; ++i) {
      frame();
      if (bridge->getState() == state) return true;
    }
    return false;
  }
  void TearDown() override {
    MechanismFixture::TearDown();
    ParticleSystemManager::get().clear();
  }
  Entity* bridgeEntity = nullptr;
  FallingBridgeComp* bridge = nullptr;
};

TEST_F(Bridge, ADashWhileFacingItFellsItToAQuarterTurnWithAtMostFourBounces) {
  ParticleSystemManager::get().init();
  addPlayer(Vector3(-2.0f, 0.0f, 0.0f));
  // Facing +x, toward the bridge.
  playerBody->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), kHalfPi), btVector3(-2.0f, 0.8f, 0.0f)));
  addBridge(Vector3());
  frames(2);
  ASSERT_LE(std::fabs(player->getTransform()->getAngleTo(Vector3())), 0.5235988f);
  EventDispatcher::get().sendEvent(Event(EventNames::DASH));
  frame();
  EXPECT_EQ(bridge->getState(), "fallingState");
  ASSERT_TRUE(runUntil("finishState", 1200));
  frame();
  EXPECT_FALSE(bridge->isActive()) << "a finished bridge is no longer updated";
  EXPECT_NEAR(bodyAngle(), -kHalfPi, 1e-4f) << "top toward +x, lying flat";
  EXPECT_GE(bridge->bounceCount, 1);
  EXPECT_LE(bridge->bounceCount, 4);
  EXPECT_TRUE(bridge->particlesPlayed);
  // Its first impact raised dust where the top end came down and where the foot turned.
  ParticleSystemManager& particles = ParticleSystemManager::get();
  particles.update();
  const struct {
    const char* group;
    Vector3 at;
    size_t systems;
  } dust[] = {{"bridge_fall", Vector3(7.0f, 0.0f, 0.0f), 2}, {"bridge_base", Vector3(), 1}};
  for (const auto& d : dust) {
    ParticleGroupComp* group = particles.findGroup(d.group);
    ASSERT_NE(group, nullptr) << d.group;
    EXPECT_EQ(group->systems.size(), d.systems) << d.group << ": read from its own file";
    EXPECT_LT(group->getTransform()->getPosition().distance(d.at), 0.05f) << d.group;
  }
  // The kinematic body carries its entity with it.
  EXPECT_NEAR(bridgeEntity->getTransform()->getUp().y, 0.0f, 1e-3f);
  // Triggers after the fall change nothing.
  EventDispatcher::get().sendEvent(Event(EventNames::DASH));
  frames(2);
  EXPECT_NEAR(bodyAngle(), -kHalfPi, 1e-4f);
}

TEST_F(Bridge, ADashAndATouchWithinTwoSecondsFellItWhereverThePlayerLooks) {
  addPlayer(Vector3(-20.0f, 0.0f, 0.0f));  // far and looking away: the facing test never holds
  const struct {
    const char* first;
    const char* second;
    int gapFrames;
    bool falls;
  } cases[] = {
      {"dash", "touch", 60, true},
      {"touch", "dash", 60, true},
      {"dash", "touch", 130, false},  // more than 2 s apart
  };
  for (const auto& c : cases) {
    addBridge(Vector3(0.0f, 0.0f, 10.0f * (&c - cases)));
    auto send = [&](const char* what) {
      Event e(std::string(what) == "dash" ? EventNames::DASH : EventNames::COLLISION_ENTER);
      if (e.name == EventNames::DASH) EventDispatcher::get().sendEvent(e);
      else bridge->receiveEvent(e);
    };
    send(c.first);
    frames(c.gapFrames);
    EXPECT_EQ(bridge->getState(), "idleState") << c.first;
    send(c.second);
    frame();
    EXPECT_EQ(bridge->getState() != "idleState", c.falls) << c.first << " then " << c.second;
    // The next case's bridge must not hear this one's dashes.
    bridgeEntity->markForRemoval();
  }
}

TEST_F(Bridge, ADashStartedShortOfItFellsItWhenItCarriesThePlayerUpToIt) {
  // The player runs at a bridge along +x and dashes 6 units short of it (beyond the facing
  // test's reach); the run goes on toward it at 4.5 units a second.
  const struct {
    int framesBeforeRunning;  // the player stands after the dash before running on
    bool falls;
  } cases[] = {{0, true}, {130, false}};  // the dash is more than 2 s old when the player arrives
  addPlayer(Vector3(-6.0f, 0.0f, 0.0f));
  for (const auto& c : cases) {
    const float z = 20.0f * static_cast<float>(&c - cases);
    addBridge(Vector3(0.0f, 0.0f, z));
    float x = -6.0f;
    auto place = [&] {
      playerBody->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), kHalfPi), btVector3(x, 0.8f, z)));
    };
    place();
    frames(2);
    EventDispatcher::get().sendEvent(Event(EventNames::DASH));
    frame();
    EXPECT_EQ(bridge->getState(), "idleState") << "too far to fell at the dash itself";
    frames(c.framesBeforeRunning);
    for (int i = 0; i < 60 && x < -1.0f; ++i) {
      x += 4.5f / 60.0f;
      place();
      frame();
    }
    frame();
    EXPECT_EQ(bridge->getState() != "idleState", c.falls) << c.framesBeforeRunning;
    // The next case's bridge must not hear this one's dashes.
    bridgeEntity->markForRemoval();
  }
}

TEST_F(Bridge, APlayerAgainstItWhenItFallsIsCarriedButStaysUpright) {
  // Standing against its face, facing it: the slab is what the player's feet find below him.
  addPlayer(Vector3(-0.55f, 0.0f, 0.0f));
  playerBody->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), kHalfPi), btVector3(-0.55f, 0.8f, 0.0f)));
  addBridge(Vector3());
  frames(2);
  EventDispatcher::get().sendEvent(Event(EventNames::DASH));
  ASSERT_TRUE(runUntil("finishState", 1200));
  const btTransform t = playerBody->getWorldTransform();
  const btVector3 up = t.getBasis() * btVector3(0, 1, 0);
  EXPECT_NEAR(up.y(), 1.0f, 1e-3f) << "upright";
  EXPECT_NEAR(player->getTransform()->getUp().y, 1.0f, 1e-3f);
}

TEST_F(Bridge, AfterALevelRestartASmashWithinTenFellsIt) {
  addPlayer(Vector3(-20.0f, 0.0f, 0.0f));
  addBridge(Vector3());
  Event smash(EventNames::SMASH);
  smash.params["source"] = Vector3(4.0f, 3.0f, 3.0f);  // Manhattan 10
  EventDispatcher::get().sendEvent(smash);
  frame();
  EXPECT_EQ(bridge->getState(), "idleState") << "before a restart a smash does nothing";
  bridge->onSceneReset();
  EXPECT_EQ(bridge->getState(), "idleState") << "an unfinished bridge ignores the restart";

  bridge->requestState("startFallingState");
  ASSERT_TRUE(runUntil("finishState", 1200));
  frame();
  bridge->onSceneReset();
  EXPECT_TRUE(bridge->isActive());
  EXPECT_NEAR(bodyAngle(), 0.0f, 1e-4f) << "standing again";
  Event far(EventNames::SMASH);
  far.params["source"] = Vector3(4.01f, 3.0f, 3.0f);
  EventDispatcher::get().sendEvent(far);
  frame();
  EXPECT_EQ(bridge->getState(), "idleState");
  EventDispatcher::get().sendEvent(smash);
  frame();
  EXPECT_EQ(bridge->getState(), "fallingState");
}

// ---------------------------------------------------------------- rising platforms

class RisingPath : public MechanismFixture {
 protected:
  void SetUp() override {
    MechanismFixture::SetUp();
    CollisionMeshCache::get().setCurrentSceneName("scene0");  // the platforms' trigger shapes
    registerSceneBuilders();
  }
  void TearDown() override {
    MechanismFixture::TearDown();
    CollisionMeshCache::get().clearSceneOverride();
  }
  RisePlatformComp* addPlatform(const std::string& name, const Vector3& at) {
    Entity* e = addLevelEntity(name, at, "trigger_rigidanim");
    auto* platform = new RisePlatformComp;
    e->addComponent(platform);
    e->init();
    return platform;
  }
};

TEST_F(RisingPath, EachTriggerEnteredRaisesTheNearestPlatformLeft) {
  RisePlatformComp* first = addPlatform("p_floating_camino001", Vector3(0.0f, 0.0f, 0.0f));
  RisePlatformComp* third = addPlatform("p_floating_camino003", Vector3(0.0f, 0.0f, 8.0f));
  RisePlatformComp* second = addPlatform("p_floating_camino002", Vector3(0.0f, 0.0f, 4.0f));
  addPlayer(Vector3(0.0f, 0.0f, -6.0f));
  frames(5);
  first->rise();
  ASSERT_NE(first->getTriggerEntity(), nullptr);
  EXPECT_FALSE(second->hasRisen());

  // The player walks onto the first platform: its trigger raises the nearest, the second.
  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.8f, 0.0f)));
  frames(5);
  EXPECT_TRUE(second->hasRisen());
  EXPECT_FALSE(third->hasRisen());
  // Staying inside asks nothing more; the next trigger raises the last.
  frames(10);
  EXPECT_FALSE(third->hasRisen());
  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.8f, 4.0f)));
  frames(5);
  EXPECT_TRUE(third->hasRisen());

  // A risen platform raised again builds another trigger; with none left, riseNearest does nothing.
  first->rise();
  EXPECT_EQ(first->getTriggerCount(), 2u);
  third->riseNearest();
}

TEST_F(RisingPath, TheTriggerRidesWithItsPlatform) {
  RisePlatformComp* platform = addPlatform("p_floating_camino001", Vector3());
  platform->rise();
  Entity* owner = EntityManager::get().getEntityByName("p_floating_camino001");
  owner->setPosition(Vector3(1.0f, 2.0f, 3.0f));
  frame();
  Vector3 at;
  platform->getTriggerEntity()->findComponent<PhysicBodyComp>()->getPosition(at);
  EXPECT_NEAR(at.y, 2.0f, 1e-4f);
  EXPECT_NEAR(at.z, 3.0f, 1e-4f);
}

std::vector<std::string>& errorLines() {
  static std::vector<std::string> lines;
  return lines;
}
void captureErrors(LogLevel level, const char* text) {
  if (level == LogLevel::Error) errorLines().push_back(text);
}

// The level script's call (scene0.lua's "trigger_rise" handler) through the binder: the first
// platform rises with a trigger that, entered, raises the next; without the path the call is
// reported once and the script goes on.
TEST_F(RisingPath, TheLevelScriptsCallRaisesTheFirstPlatformAndWithoutOneIsReported) {
  struct Restore {
    ~Restore() {
      Log::setSink(nullptr);
      ScriptHooks::setEventFunctionCaller(nullptr);
      ScriptHooks::setParamRegistrar(nullptr);
      LogicManager::get().setDataFolder("data/LUA/");
    }
  } restore;
  LogicManager& host = LogicManager::get();
  Log::setSink(&captureErrors);
  host.setDataFolder("tests/game/logic/data/");
  host.boot("testlevel");
  ASSERT_TRUE(host.doString("SLB.using(SLB) lc = LogicControl.get()"));
  Log::resetOnce();
  errorLines().clear();
  const bool ranEmpty = host.doString("lc:activateRisePlatforms() lc:activateRisePlatforms()");

  RisePlatformComp* first = addPlatform("p_floating_camino001", Vector3(0.0f, 0.0f, 0.0f));
  RisePlatformComp* second = addPlatform("p_floating_camino002", Vector3(0.0f, 0.0f, 4.0f));
  addPlayer(Vector3(0.0f, 0.0f, -6.0f));
  frames(5);
  const bool ranPath = host.doString("lc:activateRisePlatforms()");

  EXPECT_TRUE(ranEmpty) << host.getLastError();
  ASSERT_EQ(errorLines().size(), 1u) << "reported once, and only without the path";
  EXPECT_NE(errorLines()[0].find("p_floating_camino001"), std::string::npos) << errorLines()[0];
  EXPECT_TRUE(ranPath) << host.getLastError();
  EXPECT_TRUE(first->hasRisen());
  ASSERT_NE(first->getTriggerEntity(), nullptr);
  EXPECT_FALSE(second->hasRisen());
  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.8f, 0.0f)));
  frames(5);
  EXPECT_TRUE(second->hasRisen()) << "the risen platform's trigger is live";
}

// ---------------------------------------------------------------- fan

TEST_F(MechanismFixture, AFanHitsThePlayerForEveryTouchWhateverTouchedIt) {
  addPlayer(Vector3(10.0f, 0.0f, 0.0f));
  const struct {
    float yaw;  // radians about Y
    Vector3 force;
  } cases[] = {{0.0f, {60.0f, 120.0f, 0.0f}}, {kHalfPi, {0.0f, 120.0f, -60.0f}}};
  for (const auto& c : cases) {
    Entity* fan = addLevelEntity("fan", Vector3(), "ventilador");
    fan->getTransform()->setRotation(D3DXQUATERNION(0.0f, std::sin(c.yaw / 2), 0.0f, std::cos(c.yaw / 2)));
    auto* comp = new VentiladorComp;
    fan->addComponent(comp);
    fan->init();
    controller->messages.clear();
    Event first(EventNames::COLLISION_FIRST_ENTER);
    first.params["otherName"] = std::string("crate");  // not the player: the player is hit all the same
    comp->receiveEvent(first);
    Event enter(EventNames::COLLISION_ENTER);
    comp->receiveEvent(enter);
    EXPECT_EQ(controller->messages, (std::vector<std::string>{"processImpact", "processImpact"}));
    EXPECT_EQ(controller->lastParams.get<int>("damage", 0), 2000);
    const Vector3 force = controller->lastParams.get<Vector3>("forceDir", Vector3());
    EXPECT_NEAR(force.x, c.force.x, 1e-3f);
    EXPECT_NEAR(force.y, c.force.y, 1e-3f);
    EXPECT_NEAR(force.z, c.force.z, 1e-3f);
  }
}

TEST_F(MechanismFixture, AFanTurningIntoThePlayerHitsIt) {
  addPlayer(Vector3(2.0f, 0.0f, 0.0f));
  Entity* fan = addLevelEntity("fan", Vector3(0.0f, 0.4f, -2.0f), "ventilador");
  ColliderComp* arm = new ColliderComp;
  arm->createBox(Vector3(-2.5f, 0.0f, -0.2f), Vector3(2.5f, 0.4f, 0.2f));
  fan->addComponent(arm);
  auto* body = new DynamicRigidbodyComp;
  body->mass = 0.0f;
  body->staticBody = true;
  fan->addComponent(body);
  fan->addComponent(new VentiladorComp);
  fan->init();
  frames(5);
  ASSERT_TRUE(controller->messages.empty());
  body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.4f, 0.0f)));  // swept onto the player
  frames(3);
  ASSERT_FALSE(controller->messages.empty());
  EXPECT_EQ(controller->messages.front(), "processImpact");
}

// ---------------------------------------------------------------- smash and fight

TEST_F(MechanismFixture, ASmashOnTheNearestSourcePlaysOnceAndMissingSourcesAreFar) {
  Entity* p = addLevelEntity("player", Vector3(), "player");
  auto* feet = new FakeCharacterBody;
  p->addComponent("Body", feet);
  p->init();
  addLevelEntity("cucharabridge", Vector3(10.0f, 0.0f, 0.0f))->init();
  addLevelEntity("p_floating_b002", Vector3(-10.0f, 0.0f, 0.0f))->init();
  // No "p_floating_b003" in this level.
  const struct {
    const char* name;
    Vector3 at;
    const char* source;
  } cases[] = {
      {"step_east", {8.0f, 0.0f, 0.0f}, "cucharabridge"},
      {"step_west", {-8.0f, 0.0f, 0.0f}, "p_floating_b002"},
      {"smashplat004", {-8.0f, 0.0f, 0.0f}, "cucharabridge"},
  };
  std::vector<std::pair<SmashAnimByDistanceComp*, RigidAnimationComp*>> steps;
  for (const auto& c : cases) {
    Entity* e = addLevelEntity(c.name, c.at, "smash_rigidanim");
    auto* animation = new RigidAnimationComp;
    animation->setAutoPlay(false);
    e->addComponent(animation);
    auto* smash = new SmashAnimByDistanceComp;
    e->addComponent(smash);
    e->init();
    EXPECT_EQ(smash->getSourceName(), c.source) << c.name;
    steps.emplace_back(smash, animation);
  }
  feet->ground = "somewhere_else";
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  for (const auto& s : steps) EXPECT_FALSE(s.first->isTriggered());

  feet->ground = "cucharabridge";
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  EXPECT_TRUE(steps[0].first->isTriggered());
  EXPECT_TRUE(steps[0].second->isPlaying());
  EXPECT_FALSE(steps[1].first->isTriggered());
  EXPECT_TRUE(steps[2].first->isTriggered());
  steps[0].second->setPlaying(false);
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  EXPECT_FALSE(steps[0].second->isPlaying()) << "once only";
}

TEST_F(MechanismFixture, TheEndOfTheNearestGroupsFightOpensTheGate) {
  const struct {
    Vector3 enemyAt;
    const char* eventType;  // null: no "type"
    bool opens;
  } cases[] = {
      {{0.0f, 0.0f, 10.0f}, "arena", true},
      {{0.0f, 0.0f, 10.0f}, "elsewhere", false},
      {{0.0f, 0.0f, 400.0f}, nullptr, true},  // no enemy within 300: an untyped end opens it
      {{0.0f, 0.0f, 400.0f}, "arena", false},
  };
  for (const auto& c : cases) {
    Entity* enemy = addLevelEntity("guardian", c.enemyAt, "enemy");
    auto* tree = new BTGuardian;
    tree->groupName = "arena";
    enemy->addComponent(tree);
    Entity* gate = addLevelEntity("puerta2", Vector3(), "win_animated");
    auto* animation = new RigidAnimationComp;
    animation->setAutoPlay(false);
    gate->addComponent(animation);
    auto* win = new WinCombatAnimComp;
    gate->addComponent(win);
    gate->init();
    frame();
    EXPECT_TRUE(win->isGroupLookedUp());
    Event ended(EventNames::COMBAT_ENDED);
    if (c.eventType != nullptr) ended.params["type"] = std::string(c.eventType);
    EventDispatcher::get().sendEvent(ended);
    EXPECT_EQ(animation->isPlaying(), c.opens) << c.enemyAt.z << " " << (c.eventType ? c.eventType : "(none)");
    gate->markForRemoval();
    enemy->setTag("gone");
  }
}

}  // namespace

// ---------------------------------------------------------------- the player's support components

#include "game/core/CameraComp.h"
#include "game/gameplay/mechanisms/PhysicsDataCollector.h"
#include "game/gameplay/mechanisms/PhysicsEntityControllerComp.h"
#include "game/gameplay/mechanisms/PlayerParticleControllerComp.h"
#include "game/particles/ParticleGroupComp.h"

namespace {

// A body that remembers the moves asked of it and answers a chosen ground.
class ProbeBody : public FakeCharacterBody {
 public:
  void translate(const Vector3& offset) override { moves.push_back(offset); }
  void jump() override { ++jumps; }
  void standOn(PhysicBodyComp* ground) {
    groundHit.hit = ground != nullptr;
    groundHit.component = ground;
  }
  std::vector<Vector3> moves;
  int jumps = 0;
};

class PlayerSupport : public MechanismFixture {
 protected:
  void SetUp() override {
    MechanismFixture::SetUp();
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
  }
  void TearDown() override {
    platform::Keyboard::releaseAll();
    MechanismFixture::TearDown();
    platform::SdlSession::releaseInput();
  }
};

TEST_F(PlayerSupport, TheTestPlayerMovesByTheLastKeyTestedAndJumpsOnSpace) {
  Entity* e = addLevelEntity("kp", Vector3(), "player");
  auto* body = new ProbeBody;
  e->addComponent(new PhysicsEntityControllerComp);
  e->addComponent("CharacterControllerComp", body);
  e->init();
  const struct {
    std::vector<int> keys;
    Vector3 move;  // per frame at 1/60 s: 5/60 along the axis
  } cases[] = {
      {{'W'}, {0.0f, 0.0f, 5.0f / 60.0f}},
      {{'W', 'S'}, {0.0f, 0.0f, -5.0f / 60.0f}},
      {{'W', 'D'}, {-5.0f / 60.0f, 0.0f, 0.0f}},
      {{'A', 'D'}, {-5.0f / 60.0f, 0.0f, 0.0f}},
      {{'Q'}, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    for (int k : c.keys) platform::InputInjector::key(k, true);
    body->moves.clear();
    frame();
    for (int k : c.keys) platform::InputInjector::key(k, false);
    ASSERT_EQ(body->moves.size(), 1u);
    EXPECT_NEAR(body->moves[0].x, c.move.x, 1e-5f);
    EXPECT_NEAR(body->moves[0].z, c.move.z, 1e-5f);
  }
  EXPECT_EQ(body->jumps, 0);
  platform::InputInjector::key(kSpace, true);
  frame();
  platform::InputInjector::key(kSpace, false);
  EXPECT_EQ(body->jumps, 1);
}

TEST_F(PlayerSupport, TheFarPlaneFollowsTheZonesAndTheGroundBoxItsGround) {
  Entity* cameraEntity = addLevelEntity("mainCamera", Vector3(), "mainCamera");
  auto* camera = new CameraComp;
  cameraEntity->addComponent(camera);
  cameraEntity->init();
  Entity* ground = addLevelEntity("slab", Vector3(0.0f, -1.0f, 5.0f));
  auto* groundCollider = new ColliderComp;
  groundCollider->createBox(Vector3(-2.0f, -0.5f, -2.0f), Vector3(2.0f, 0.5f, 2.0f));
  ground->addComponent(groundCollider);
  auto* groundBody = new ProbeBody;
  ground->addComponent("Body", groundBody);

  Entity* p = addLevelEntity("player", Vector3(), "player");
  auto* feet = new ProbeBody;
  p->addComponent("CharacterControllerComp", feet);
  p->addComponent(new ParticleGroupComp);
  auto* particles = new PlayerParticleControllerComp;
  p->addComponent(particles);
  auto* collector = new PhysicsDataCollector;
  p->addComponent(collector);
  p->init();
  EXPECT_EQ(particles->getParticleGroups().size(), 1u);
  EXPECT_EQ(particles->getCharacterController(), feet);

  collector->onSceneLoaded();
  EXPECT_NEAR(camera->zfar, 105.0f, 1e-4f);
  const struct {
    const char* other;
    float zfar;
  } touches[] = {{"crate", 105.0f}, {"p_basic", 125.0f}, {"newarena_peqe002", 180.0f}, {"p_basic034", 180.0f}};
  for (const auto& t : touches) {
    Event touch(EventNames::COLLISION_FIRST_ENTER);
    touch.params["otherName"] = std::string(t.other);
    p->sendEvent(touch);
    EXPECT_NEAR(camera->zfar, t.zfar, 1e-4f) << t.other;
  }

  feet->standOn(groundBody);
  frame();
  EXPECT_EQ(collector->getLastGroundHit().component, groundBody);
  EXPECT_NEAR(collector->getGroundBox().min.z, 3.0f, 1e-4f);
  EXPECT_NEAR(collector->getGroundBox().max.y, -0.5f, 1e-4f);
  ground->setPosition(Vector3(0.0f, -1.0f, 50.0f));  // still the same ground: the box stays
  frame();
  EXPECT_NEAR(collector->getGroundBox().min.z, 3.0f, 1e-4f);
}

}  // namespace

// ---------------------------------------------------------------- props that answer the player

#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerPo.h"
#include "game/gameplay/mechanisms/BonePlatformMotion.h"
#include "game/gameplay/mechanisms/GalletaCentroComp.h"
#include "game/gameplay/mechanisms/VisibleRigidAnimComp.h"
#include "game/sound/SoundComp.h"

namespace {

// A touched prop plays while the player is seen: with po in play and invisible it stays still.
TEST_F(MechanismFixture, ATouchedVisiblePropPlaysUnlessPoIsInPlayAndInvisible) {
  Entity* poEntity = addLevelEntity("po", Vector3(), "po");
  auto* po = new AIPlayerPo;
  poEntity->addComponent(po);
  Entity* p = addLevelEntity("player", Vector3(), "player");
  auto* ai = new AIPlayer;
  p->addComponent(ai);
  ai->registerStates();
  ai->po = po;

  Entity* prop = addLevelEntity("lamp", Vector3(3.0f, 0.0f, 0.0f), "trigger_visible_rigidanim");
  auto* animation = new RigidAnimationComp;
  animation->setAutoPlay(false);
  prop->addComponent(animation);
  auto* visible = new VisibleRigidAnimComp;
  prop->addComponent(visible);
  prop->init();
  const struct {
    const char* state;
    bool invisible;
    bool plays;
  } cases[] = {{"po", false, true}, {"po", true, false}, {"hun", true, true}, {"po", false, true}};
  for (const auto& c : cases) {
    ai->changeState(c.state);
    po->invisible = c.invisible;
    animation->setPlaying(false);
    Event touch(EventNames::COLLISION_ENTER);
    prop->sendEvent(touch);
    EXPECT_EQ(animation->isPlaying(), c.plays) << c.state << (c.invisible ? " invisible" : " visible");
  }
  // Without a player nobody is seen; a prop on its way out answers nothing.
  p->setTag("gone");
  animation->setPlaying(false);
  Event touch(EventNames::COLLISION_ENTER);
  prop->sendEvent(touch);
  EXPECT_FALSE(animation->isPlaying());
  p->setTag("player");
  visible->markForRemoval();
  prop->sendEvent(touch);
  EXPECT_FALSE(animation->isPlaying());
  ai->po = nullptr;
}

// The cookie's pieces play together, once, on a smash with the player standing on its centre.
TEST_F(MechanismFixture, ASmashWithThePlayerOnTheCookieCentrePlaysEveryPieceOnce) {
  std::vector<RigidAnimationComp*> pieces, others;
  for (const char* name : {"galleta1", "galleta2", "galleta19", "galleta20"}) {
    Entity* e = addLevelEntity(name, Vector3(30.0f, 0.0f, 0.0f), "galleta_rigidanim");
    auto* animation = new RigidAnimationComp;
    animation->setAutoPlay(false);
    e->addComponent(animation);
    e->init();
    (std::string(name) == "galleta20" ? others : pieces).push_back(animation);
  }
  addLevelEntity("galleta7", Vector3(), "galleta_rigidanim")->init();  // no animation: no piece
  Entity* centre = addLevelEntity("galleta_centro", Vector3(20.0f, 0.0f, 0.0f), "galleta_centro");
  auto* slab = new ColliderComp;
  slab->createBox(Vector3(-2.0f, 0.0f, -2.0f), Vector3(2.0f, 1.0f, 2.0f));
  centre->addComponent(slab);
  auto* slabBody = new DynamicRigidbodyComp;
  slabBody->mass = 0.0f;
  centre->addComponent(slabBody);
  auto* cookie = new GalletaCentroComp;
  centre->addComponent(cookie);
  centre->init();
  EXPECT_EQ(cookie->pieces, pieces);

  addPlayer(Vector3());  // made after the centre, as a level may order them
  frames(10);
  ASSERT_EQ(playerBody->getGroundEntityName(), "floor");
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  for (RigidAnimationComp* a : pieces) EXPECT_FALSE(a->isPlaying()) << "on the floor beside it";
  EXPECT_FALSE(cookie->played);

  playerBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(20.0f, 1.85f, 0.0f)));
  frames(30);
  ASSERT_EQ(playerBody->getGroundEntityName(), "galleta_centro");
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  EXPECT_TRUE(cookie->played);
  for (RigidAnimationComp* a : pieces) EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(others[0]->isPlaying());

  for (RigidAnimationComp* a : pieces) a->setPlaying(false);
  EventDispatcher::get().sendEvent(Event(EventNames::SMASH));
  for (RigidAnimationComp* a : pieces) EXPECT_FALSE(a->isPlaying()) << "once only";
}

// A bone platform starts its loop when it moves more than 0.025 along Z in a frame, and once
// set off by its trigger, halts (loop off, stop sound) when it moves no more than 0.015.
TEST(BonePlatformMotion, MovingAndHaltingThresholdsPerFrame) {
  const struct {
    bool away, back, triggered;  // before the frame
    float dz;                    // the frame's Z change
    bool awayAfter, backAfter, stopped;
    bool loop, stop;  // sounds wanted after the frame
  } rows[] = {
      {false, false, false, 0.025f, false, false, false, false, false},  // at the threshold: not yet moving
      {false, false, false, 0.026f, true, false, false, true, false},
      {false, false, false, -0.025f, false, false, false, false, false},
      {false, false, false, -0.026f, false, true, false, true, false},
      {true, false, false, 0.0f, true, false, false, false, false},  // not triggered: never halts
      {true, false, true, 0.015f, false, false, true, false, true},  // at the threshold: halted
      {true, false, true, -0.015f, false, false, true, false, true},
      {false, true, true, 0.0f, false, false, true, false, true},
      {true, false, true, 0.016f, true, false, false, false, false},  // still moving slowly
      {true, false, true, 0.026f, true, false, false, false, false},  // already moving away
      {true, false, true, -0.026f, true, true, false, true, false},   // turns back
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dz << (r.triggered ? " triggered" : "") << (r.away ? " away" : "")
                                    << (r.back ? " back" : ""));
    SoundComp sound("platform");
    sound.loadSound("plataforma_loop", 0, false, 1.0f, 200.0f, "no_such_folder/");
    sound.loadSound("plataforma_stop", 0, false, 1.0f, 200.0f, "no_such_folder/");
    BonePlatformMotion motion;
    motion.movingAway = r.away;
    motion.movingBack = r.back;
    motion.triggered = r.triggered;
    motion.lastPosition = Vector3(1.0f, 2.0f, 0.0f);
    motion.step(Vector3(1.0f, 2.0f, r.dz), nullptr, &sound);
    EXPECT_EQ(motion.movingAway, r.awayAfter);
    EXPECT_EQ(motion.movingBack, r.backAfter);
    EXPECT_EQ(motion.stopped, r.stopped);
    EXPECT_EQ(sound.isSoundActive("plataforma_loop"), r.loop);
    EXPECT_EQ(sound.isSoundActive("plataforma_stop"), r.stop);
    EXPECT_EQ(motion.lastPosition.z, r.dz);
  }
}

}  // namespace

