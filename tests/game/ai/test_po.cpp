// Po's controller on a real Bullet world with scripted keys: the jump, glide
// and double-jump rules, the attack from the air, the teleport behind an enemy
// (stopped by a wall), the invisibility and reveal timers with the calls they
// make, the hit messages, and the character switch of the player controller;
// hun's impact reactions and the charge a smash needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/ai/AIEnemyInfo.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/ComboTree.h"
#include "game/ai/PoHooks.h"
#include "game/ai/CombatCollider.h"
#include "game/animation/AnimationComp.h"
#include "game/core/CameraComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/InputManager.h"
#include "game/core/TransformComp.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/physics/PhysicsFixture.h"

#include <cal3d/loader.h>

namespace {

using platform::InputInjector;

constexpr float kStep = 1.0f / 30.0f;

// Every call po's controller makes to the looks and the camera, in order.
class RecordingHooks : public PoHooks {
 public:
  void startPoInvisibility(float fade) override { calls.push_back("start " + number(fade)); }
  void endPoInvisibility(float fade) override { calls.push_back("end " + number(fade)); }
  void setPoNeckBallsActive(float count) override { calls.push_back("balls " + number(count)); }
  void resetPoNeckBalls() override { calls.push_back("reset balls"); }
  void activateRevealer() override { calls.push_back("revealer"); }
  void alignCameraToPlayer() override { calls.push_back("camera"); }
  static std::string number(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
  }
  std::vector<std::string> calls;
};

// An enemy the AI manager counts: standing, alive.
class StandingEnemy : public Component, public AIEnemyInfo {
 public:
  float getLife() const override { return 100.0f; }
  bool isRagdollActive() const override { return false; }
  const std::string& getGroupName() const override { return group; }
  std::string group;
};

class PoTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
    GameTimer::get().delta = kStep;
    GameTimer::get().frameTime = kStep;
    AIManager::get().init();
    AIManager::get().focusAngle = 0.5f;
    PoHooks::set(&hooks);
    addFloor(0.0f);
    EntityManager& em = EntityManager::get();
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    movements = new CharacterMovements;
    player->addComponent(movements);
    ColliderComp* capsule = new ColliderComp;
    capsule->createCapsule(0.3f, 1.0f);
    player->addComponent(capsule);
    body = new KinematicCharacterRigidbodyComp;
    player->addComponent(body);
    player->setPosition(Vector3(0, 0.8f, 0));
    em.addEntity(player);
    Entity* cam = new Entity;
    cam->setName("mainCamera");
    CameraComp* camera = new CameraComp;
    cam->addComponent(camera);
    em.addEntity(cam);
    camera->lookAt(Vector3(0, 2, -4), Vector3(0, 2, 0), Vector3(0, 1, 0));
    poEntity = new Entity;
    poEntity->setName("po");
    poEntity->setTag("po");
    po = new AIPlayerPo;
    poEntity->addComponent(po);
    poEntity->addComponent(new AttacksComp);
    poEntity->setParent(player);
    poEntity->setPosition(Vector3());
    addBeforeInit();
    em.addEntity(poEntity);
    player->init();
    poEntity->init();
    XMLComboParser parser;
    ASSERT_TRUE(parser.xmlParseFile("data/IA/po/combo.xml"));
    po->setComboTree(parser.getCombos());
    EventDispatcher::get().subscribe(EventNames::INVISIBLE, [this](Event& e) { events.push_back("invisible"); eventTimes.push_back(e.params.get("time", -1.0f)); }, listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::REVEAL_THE_HIDDEN, [this](Event& e) { events.push_back("reveal"); eventTimes.push_back(e.params.get("time", -1.0f)); }, listenerKey(this));
    frames(10);  // settle on the floor
    hooks.calls.clear();
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::INVISIBLE, listenerKey(this));
    EventDispatcher::get().unsubscribe(EventNames::REVEAL_THE_HIDDEN, listenerKey(this));
    platform::Keyboard::releaseAll();
    InputManager::get().update(kStep);
    PoHooks::set(nullptr);
    AIManager::get().clear();
    EntityManager::get().clear();
    PhysicsFixture::TearDown();
    platform::SdlSession::releaseInput();
  }
  /// Lets a fixture give po more components before she is initialised.
  virtual void addBeforeInit() {}
  // One game frame: input, po's animation (when she has one), po, the movement controller, then physics.
  void frame() {
    InputManager::get().update(kStep);
    if (animation != nullptr) animation->update();
    po->update();
    movements->update();
    manager.stepFrame(kStep);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until the state is reached (true) or max frames pass; records the states passed.
  bool until(const std::string& state, int max) {
    for (int i = 0; i < max; ++i) {
      frame();
      seen.push_back(po->getState());
      if (po->getState() == state) return true;
    }
    return false;
  }
  void key(int vk, bool down) { InputInjector::key(vk, down); }
  void tap(int vk) {
    key(vk, true);
    frame();
    key(vk, false);
  }
  bool passed(const std::string& state) const {
    for (const std::string& s : seen)
      if (s == state) return true;
    return false;
  }
  float height() const { return player->getPosition().y; }

  RecordingHooks hooks;
  Entity* player = nullptr;
  Entity* poEntity = nullptr;
  CharacterMovements* movements = nullptr;
  KinematicCharacterRigidbodyComp* body = nullptr;
  AIPlayerPo* po = nullptr;
  AnimationComp* animation = nullptr;
  std::vector<std::string> seen;
  std::vector<std::string> events;
  std::vector<float> eventTimes;
};

TEST_F(PoTest, ATapWhileFallingDoubleJumpsAndThereIsNoThirdJump) {
  ASSERT_EQ(po->getState(), "idle");
  tap(platform::VK_SPACE);
  ASSERT_TRUE(until("jumpAscend", 3));
  EXPECT_TRUE(po->busy);
  EXPECT_TRUE(po->blocked);
  ASSERT_TRUE(until("jumpDescend", 60));
  const float before = height();
  tap(platform::VK_SPACE);  // released after one frame: a tap
  ASSERT_TRUE(until("jumpX2Ascend", 3));
  frames(5);
  EXPECT_GT(height(), before + 0.5f) << "the double jump climbs again";
  ASSERT_TRUE(until("jumpX2Descend", 60));
  tap(platform::VK_SPACE);
  ASSERT_TRUE(until("landing", 90));
  int x2 = 0;
  for (size_t i = 1; i < seen.size(); ++i) x2 += seen[i] == "jumpX2Ascend" && seen[i - 1] != "jumpX2Ascend";
  EXPECT_EQ(x2, 1) << "a tap in jumpX2Descend is no third jump";
  ASSERT_TRUE(until("idle", 60));
  frame();
  EXPECT_FALSE(po->busy);
  EXPECT_FALSE(po->blocked);
}

TEST_F(PoTest, AHeldJumpGlidesSlowlyForThreeSecondsAtMostThenFalls) {
  // A jump twice as fast rises high enough that three seconds of glide end in the air.
  po->jumpSpeed = 20.0f;
  // Held through the jump: the fall from the top turns into a glide at once.
  key(platform::VK_SPACE, true);
  ASSERT_TRUE(until("glide", 60));
  EXPECT_FLOAT_EQ(body->getGravity(), 0.25f);
  const float start = height();
  frames(30);
  EXPECT_LT(start - height(), 1.2f) << "a second of glide sinks about a unit";
  ASSERT_TRUE(until("jumpDescend", 90));
  EXPECT_NEAR(po->glideTime, 3.0f, 0.05f);
  EXPECT_FLOAT_EQ(body->getGravity(), 15.15f);
  // Still held past 3 s: no new glide and no double jump before she lands.
  seen.clear();
  ASSERT_TRUE(until("landing", 90));
  EXPECT_FALSE(passed("glide"));
  EXPECT_FALSE(passed("jumpX2"));
  key(platform::VK_SPACE, false);
  ASSERT_TRUE(until("idle", 60));

  // Releasing the button ends a glide at once, with the jump's gravity back.
  po->jumpSpeed = 9.3f;
  frame();
  key(platform::VK_SPACE, true);
  ASSERT_TRUE(until("glide", 40));
  frames(5);
  key(platform::VK_SPACE, false);
  ASSERT_TRUE(until("jumpDescend", 2));
  EXPECT_FLOAT_EQ(body->getGravity(), 15.15f);
  EXPECT_LT(po->glideTime, 0.3f);
  ASSERT_TRUE(until("landing", 60));
}

// Stands in for an air jet: it asks po into its column, lifts her body while
// she hovers, and lets her go, through the requests an air jet sends.
struct AirJetStandIn {
  void enter(AIPlayerPo* po) { po->requestState("jumpAscendAirjet"); }
  void lift(CharacterControllerComp* body, float speed) { body->setVerticalVelocity(speed); }
  void leave(AIPlayerPo* po) { po->requestState("jumpDescend"); }
};

TEST_F(PoTest, AnAirJetCarriesHerAndAHeldRevealRepeatsInIt) {
  AirJetStandIn jet;
  jet.enter(po);
  jet.lift(body, 8.0f);
  ASSERT_TRUE(until("jumpAscendAirjet", 2));
  ASSERT_TRUE(until("idleAirjet", 40)) << "hovers once she rises slowly";
  EXPECT_FLOAT_EQ(po->glideTime, 0.0f);
  // Hovering: the column holds her up; a held reveal is sent again about every 0.3 s.
  key('Q', true);
  for (int i = 0; i < 30; ++i) {
    jet.lift(body, 0.0f);
    frame();
  }
  key('Q', false);
  EXPECT_GE(events.size(), 2u);
  EXPECT_LE(events.size(), 4u);
  EXPECT_EQ(po->getState(), "idleAirjet");
  // A jump out of the hover is the double jump; leaving the column is a fall that lands.
  tap(platform::VK_SPACE);
  ASSERT_TRUE(until("jumpX2Ascend", 3));
  jet.leave(po);
  ASSERT_TRUE(until("landing", 120));
}

TEST_F(PoTest, BothAttackButtonsInTheAirStopHerForTheAirAttack) {
  tap(platform::VK_SPACE);
  ASSERT_TRUE(until("jumpAscend", 3));
  key('R', true);
  key('F', true);
  ASSERT_TRUE(until("comboIni", 3));
  EXPECT_EQ(po->pendingAttack, "air");
  EXPECT_FLOAT_EQ(body->getGravity(), 0.0f);
  EXPECT_FLOAT_EQ(body->getVerticalVelocity(), 0.0f);
  frame();
  EXPECT_EQ(po->currentAttack, "air");
  key('R', false);
  key('F', false);
}

TEST_F(PoTest, TheTeleportPlacesHerBehindTheEnemyUnlessAWallStandsThere) {
  EntityManager& em = EntityManager::get();
  Entity* enemy = new Entity;
  enemy->setTag("enemy");
  enemy->addComponent(new StandingEnemy);
  em.addEntity(enemy);
  // The enemy stands at (0, 0, 5) facing -x; the point behind it is (2, 0, 5).
  enemy->setPosition(Vector3(0, 0, 5));
  enemy->getTransform()->setRotation(D3DXQUATERNION(0, -0.7071068f, 0, 0.7071068f));
  const Vector3 front = enemy->getTransform()->getFront();
  ASSERT_NEAR(front.x, -1.0f, 1e-4f);
  const Vector3 start = player->getPosition();

  po->teleportBehind(enemy);
  frame();
  EXPECT_NEAR(player->getPosition().x, 2.0f, 0.05f);
  EXPECT_NEAR(player->getPosition().z, 5.0f, 0.05f);
  const Vector3 facing = player->getTransform()->getFront();
  EXPECT_NEAR(facing.x, -1.0f, 1e-3f) << "she looks the way the enemy looks";
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"camera"});

  // A wall between the enemy and the point behind it: she stays where she is.
  body->setPosition(start);
  frames(3);
  addBox("wall", Vector3(1.0f, 1.0f, 5.0f), Vector3(0.1f, 2.0f, 2.0f), 0.0f);
  hooks.calls.clear();
  po->teleportBehind(enemy);
  frame();
  EXPECT_NEAR(player->getPosition().x, start.x, 0.05f);
  EXPECT_NEAR(player->getPosition().z, start.z, 0.05f);
  EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(PoTest, AChargeReleasedTooEarlyIsCancelled) {
  Entity* enemy = new Entity;
  enemy->setTag("enemy");
  enemy->addComponent(new StandingEnemy);
  EntityManager::get().addEntity(enemy);
  enemy->setPosition(Vector3(0, 0, 3));
  key('R', true);
  ASSERT_TRUE(until("specialCombo", 4));
  EXPECT_EQ(po->currentAttack, "teleport");
  EXPECT_TRUE(po->busy);
  frames(20);  // well under 1.5 s
  key('R', false);
  ASSERT_TRUE(until("idleWar", 3));
  EXPECT_FALSE(po->busy);
  EXPECT_TRUE(po->currentAttack.empty());
  EXPECT_NEAR(player->getPosition().z, 0.0f, 0.1f);
}

TEST_F(PoTest, InvisibilityLastsTenSecondsThenRechargesForTen) {
  tap('E');
  ASSERT_TRUE(until("idle", 3));
  EXPECT_TRUE(po->invisible);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"start 0.1", "reset balls"}));
  ASSERT_EQ(events, std::vector<std::string>{"invisible"});
  EXPECT_LT(eventTimes[0], 0.1f) << "the event carries a frame's time, not the duration";

  // A second press while invisible starts the ten seconds again, without a second event.
  frames(150);  // 5 s
  tap('E');
  frames(3);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_LT(po->invisibleTime, 0.5f);
  frames(285);  // 9.5 s after the second press
  EXPECT_TRUE(po->invisible);
  frames(30);
  EXPECT_FALSE(po->invisible);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"start 0.1", "reset balls", "end 0.2", "balls 10.0"}));
  // Recharging: a press is refused until the ten seconds are over.
  tap('E');
  frames(3);
  EXPECT_FALSE(po->invisible);
  frames(300);
  tap('E');
  frames(3);
  EXPECT_TRUE(po->invisible);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(PoTest, AHitOrAReturnToPoEndsTheInvisibility) {
  tap('E');
  frames(3);
  ASSERT_TRUE(po->invisible);
  EventParams hit;
  hit["damageType"] = 1;
  hit["damageDir"] = Vector3(0, 0, -1);
  ASSERT_TRUE(po->onMessage("processImpact", &hit));
  frame();  // processImpact
  EXPECT_FALSE(po->invisible) << "one update after the hit";
  EXPECT_EQ(hooks.calls.back(), "balls 10.0");
  EXPECT_EQ(hooks.calls[hooks.calls.size() - 2], "end 0.2");
  EXPECT_FLOAT_EQ(po->visibleTime, 0.0f);

  // Back to po while invisible: it ends at once, the neck balls are left alone.
  po->visibleTime = 20.0f;
  ASSERT_TRUE(until("idle", 90));
  tap('E');
  frames(2);
  ASSERT_TRUE(po->invisible);
  hooks.calls.clear();
  po->deactivate();
  po->activate();
  EXPECT_FALSE(po->invisible);
  EXPECT_FLOAT_EQ(po->visibleTime, 0.0f);
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"end 0.0"});
}

TEST_F(PoTest, TheRevealIsSentOnceAThirdOfASecondAfterItsGesture) {
  const struct {
    int framesBetween;  // between two presses
    size_t events;
  } cases[] = {{3, 1}, {12, 2}};  // 0.1 s and 0.4 s apart
  for (const auto& c : cases) {
    events.clear();
    hooks.calls.clear();
    tap('Q');
    frames(c.framesBetween - 1);
    tap('Q');
    frames(30);
    EXPECT_EQ(events.size(), c.events) << c.framesBetween;
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"revealer", "revealer"}));
    ASSERT_FALSE(eventTimes.empty());
    EXPECT_FLOAT_EQ(eventTimes.back(), 10.0f);
  }
  // The delay: nothing before 0.3 s.
  events.clear();
  tap('Q');
  frames(7);  // 0.27 s after the gesture
  EXPECT_TRUE(events.empty());
  frames(3);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(PoTest, HitMessagesLeadToTheirReactionAndNeverLeaveHerStuck) {
  const struct {
    const char* name;
    int damageType;
    bool taken;
    const char* state;  // after the next update
    bool busy;
  } cases[] = {
      {"processImpact", 1, true, "lowFrontImpact", true},  {"processImpact", 2, true, "highFrontImpact", true},
      {"processImpact", 3, true, "idle", false},           {"processImpact", -1, true, "idle", false},
      {"noSuchState", 1, false, "idle", false},
  };
  for (const auto& c : cases) {
    po->onSceneReset();
    frame();
    EventParams hit;
    if (c.damageType >= 0) hit["damageType"] = c.damageType;
    hit["damageDir"] = Vector3(0, 0, -1);  // from in front
    EXPECT_EQ(po->onMessage(c.name, &hit), c.taken) << c.name << " " << c.damageType;
    frame();
    EXPECT_EQ(po->getState(), c.state) << c.damageType;
    EXPECT_EQ(po->busy, c.busy) << c.damageType;
  }
  // A high hit blocks: the next message is refused and changes only the direction.
  po->onSceneReset();
  frame();
  EventParams high;
  high["damageType"] = 2;
  ASSERT_TRUE(po->onMessage("processImpact", &high));
  frame();
  ASSERT_TRUE(po->blocked);
  EventParams again;
  again["damageType"] = 1;
  again["damageDir"] = Vector3(1, 0, 0);
  EXPECT_FALSE(po->onMessage("processImpact", &again));
  EXPECT_EQ(po->damageType, 2);
  EXPECT_FLOAT_EQ(po->damageDir.x, 1.0f);
  // Dying throws the ragdoll once, however long she lies.
  po->onSceneReset();
  frame();
  EventParams lethal;
  lethal["damageType"] = 4;
  ASSERT_TRUE(po->onMessage("processImpact", &lethal));
  frames(3);
  EXPECT_EQ(po->getState(), "dying");
  EXPECT_TRUE(po->ragdollActivated);
  EXPECT_TRUE(po->busy);
}

TEST_F(PoTest, RunningOffALedgeIsAFallAndARespawnResetsHer) {
  // Off a block, running: the fall rule takes her out of "run".
  addBox("block", Vector3(0, 1.0f, 0), Vector3(1.0f, 1.0f, 1.0f), 0.0f);
  body->setPosition(Vector3(0, 2.8f, 0));
  frames(10);
  key('W', true);
  ASSERT_TRUE(until("run", 5));
  ASSERT_TRUE(until("jumpDescend", 60));
  key('W', false);
  ASSERT_TRUE(until("landing", 60));

  // The respawn ends an invisibility's look at once and lights every neck ball with the charge
  // it gives back; a visible po's looks are left alone.
  const struct {
    bool invisible;
    std::vector<std::string> calls;
  } cases[] = {{true, {"end 0.0", "balls 0.0"}}, {false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.invisible ? "invisible" : "visible");
    hooks.calls.clear();
    po->invisible = c.invisible;
    po->warMode = po->raceMode = po->busy = po->blocked = true;
    po->visibleTime = 3.0f;
    po->glideTime = 2.0f;
    Event respawn(EventNames::RESPAWN_TO_LAST_CHECKPOINT);
    EventDispatcher::get().sendEvent(respawn);
    EXPECT_EQ(po->getState(), "idle");
    EXPECT_FALSE(po->invisible || po->warMode || po->raceMode || po->busy || po->blocked);
    EXPECT_FLOAT_EQ(po->visibleTime, 10.0f);
    EXPECT_FLOAT_EQ(po->glideTime, 0.0f);
    EXPECT_EQ(hooks.calls, c.calls);
  }
}

// The player controller's switch, with hun beside po.
class SwitchTest : public PoTest {
 protected:
  void SetUp() override {
    PoTest::SetUp();
    Entity* hunEntity = new Entity;
    hunEntity->setName("hun");
    hunEntity->setTag("hun");
    hun = new AIPlayerHun;
    hunEntity->addComponent(hun);
    hunEntity->setParent(player);
    EntityManager::get().addEntity(hunEntity);
    hunEntity->init();
    controller = new AIPlayer;
    player->addComponent(controller);  // the player is initialised: this runs the controller's init
    playerFrame();
  }
  void playerFrame() {
    InputManager::get().update(kStep);
    controller->update();
    if (po->isActive()) po->update();
    if (hun->isActive()) hun->update();
    manager.stepFrame(kStep);
  }
  // The pad's d-pad: the switch button without a window for the mouse.
  void press() {
    ASSERT_TRUE(InputInjector::attachPad());
    platform::XInputGamepad pad;
    pad.wButtons = platform::XINPUT_GAMEPAD_DPAD_LEFT;
    InputInjector::setPad(pad);
    playerFrame();
    InputInjector::setPad(platform::XInputGamepad());
  }
  void TearDown() override {
    InputInjector::detachPad();
    PoTest::TearDown();
  }
  AIPlayer* controller = nullptr;
  AIPlayerHun* hun = nullptr;
};

TEST_F(SwitchTest, TwoPressesAThirdOfASecondApartSwitchOnceAndABusyCharacterStays) {
  ASSERT_EQ(controller->getState(), "po") << "po starts the level";
  EXPECT_TRUE(po->isActive());
  EXPECT_FALSE(hun->isActive());
  for (int i = 0; i < 20; ++i) playerFrame();  // past the half second since the start
  press();
  for (int i = 0; i < 8; ++i) playerFrame();  // 0.3 s later
  press();
  for (int i = 0; i < 3; ++i) playerFrame();
  EXPECT_EQ(controller->getState(), "hun");
  EXPECT_TRUE(hun->isActive());
  EXPECT_FALSE(po->isActive());

  // Back to po after the half second; then a busy po keeps the player.
  for (int i = 0; i < 20; ++i) playerFrame();
  press();
  for (int i = 0; i < 3; ++i) playerFrame();
  ASSERT_EQ(controller->getState(), "po");
  for (int i = 0; i < 20; ++i) playerFrame();
  po->busy = true;
  controller->requestSwitch();
  playerFrame();
  EXPECT_EQ(controller->getState(), "po");
}

// On the software renderer under load a frame takes a second, and the game's clock, held to
// 0.2 s a frame and smoothed, runs far behind: two clicks three seconds apart both switch.
TEST_F(SwitchTest, AtAFrameASecondClicksSecondsApartEachSwitch) {
  GameTimer::get().delta = 0.05f;
  GameTimer::get().frameTime = 1.0f;
  for (const char* expected : {"hun", "po", "hun"}) {
    press();
    for (int i = 0; i < 2; ++i) playerFrame();
    EXPECT_EQ(controller->getState(), expected);
  }
}

TEST_F(SwitchTest, PoTimersRunWhileHunIsActiveAndOnlyAVisiblePoIsSeen) {
  for (int i = 0; i < 20; ++i) playerFrame();
  InputInjector::key('E', true);
  playerFrame();
  InputInjector::key('E', false);
  for (int i = 0; i < 3; ++i) playerFrame();
  ASSERT_TRUE(po->invisible);
  EXPECT_FALSE(controller->isVisible());
  for (int i = 0; i < 20; ++i) playerFrame();
  press();
  for (int i = 0; i < 3; ++i) playerFrame();
  ASSERT_EQ(controller->getState(), "hun");
  EXPECT_TRUE(controller->isVisible()) << "hun is always seen";
  // Ten seconds of game time end the invisibility although po is not active.
  for (int i = 0; i < 300 && po->invisible; ++i) playerFrame();
  EXPECT_FALSE(po->invisible);
  EXPECT_EQ(hooks.calls.back(), "balls 10.0");
}


// Hun on the same body, switched in by the player controller.
class HunTest : public SwitchTest {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    controller->changeState("changeToHun");
    for (int i = 0; i < 3; ++i) playerFrame();
    ASSERT_EQ(controller->getState(), "hun");
    ASSERT_EQ(hun->getState(), "idle");
  }
};

TEST_F(HunTest, ImpactsReactByTypeAndBySideAndABlockedHunRefusesThem) {
  // He faces +z: a blow travelling towards -z came from in front.
  const struct {
    int damageType;
    Vector3 dir;
    const char* state;
    bool blocked;
  } cases[] = {
      {1, Vector3(0, 0, -1), "lowFrontImpact", false},     {1, Vector3(0.6f, 0, -0.8f), "lowFrontImpact", false},
      {1, Vector3(0, 0, 1), "lowBackImpact", false},       {1, Vector3(-0.6f, 0, 0.8f), "lowBackImpact", false},
      {2, Vector3(0, 0, -1), "highFrontImpact", true},     {2, Vector3(-0.6f, 0, -0.8f), "highFrontImpact", true},
      {2, Vector3(0, 0, 1), "highBackImpact", true},       {2, Vector3(0.6f, 0, 0.8f), "highBackImpact", true},
  };
  for (const auto& c : cases) {
    hun->onSceneReset();
    playerFrame();
    ASSERT_FALSE(hun->blocked);
    EventParams hit;
    hit["damageType"] = c.damageType;
    hit["damageDir"] = c.dir;
    ASSERT_TRUE(hun->onMessage("processImpact", &hit));
    EXPECT_TRUE(hun->busy);
    hun->update();
    EXPECT_EQ(hun->getState(), c.state) << c.damageType << " " << c.dir.x << "," << c.dir.z;
    EXPECT_EQ(hun->blocked, c.blocked) << c.state;
    // Blocked, the next blow is refused: only its direction is kept.
    hun->blocked = true;
    EventParams again;
    again["damageType"] = 3 - c.damageType;
    again["damageDir"] = Vector3(1, 0, 0);
    EXPECT_FALSE(hun->onMessage("processImpact", &again));
    EXPECT_EQ(hun->damageType, c.damageType);
    EXPECT_EQ(hun->getState(), c.state);
    EXPECT_FLOAT_EQ(hun->damageDir.x, 1.0f);
  }
}

TEST_F(HunTest, ASmashNeedsOneAndAHalfSecondsOfCharge) {
  const struct {
    float lastFrame;  // the release frame's own delta, after 1.25 s of charge
    const char* state;
    bool busy;
  } cases[] = {
      {0.25f, "smashing", true},
      {0.24f, "idleWar", false},
  };
  for (const auto& c : cases) {
    hun->onSceneReset();
    playerFrame();
    std::vector<std::string> started;
    EventDispatcher::get().subscribe(EventNames::SMASH_START, [&](Event&) { started.push_back("smash"); },
                                     listenerKey(&started));
    key('Q', true);
    for (int i = 0; i < 4 && hun->getState() != "smash"; ++i) playerFrame();
    ASSERT_EQ(hun->getState(), "smash");
    hun->chargeTime = 1.25f;
    key('Q', false);
    GameTimer::get().delta = c.lastFrame;
    InputManager::get().update(kStep);
    hun->update();
    GameTimer::get().delta = kStep;
    EXPECT_EQ(hun->getState(), c.state) << c.lastFrame;
    EXPECT_EQ(hun->busy, c.busy) << c.lastFrame;
    EXPECT_EQ(started.size(), c.busy ? 1u : 0u) << c.lastFrame;
    EXPECT_FLOAT_EQ(hun->chargeTime, 0.0f);
    EventDispatcher::get().unsubscribe(EventNames::SMASH_START, listenerKey(&started));
  }
}

// Po with her generated model, so that her blows run on their animations' clocks.
class PoComboTest : public PoTest {
 protected:
  void SetUp() override {
    if (!std::ifstream("data/animation/po/po.csf").good())
      GTEST_SKIP() << "data/animation/po not generated (build the chargen_data target)";
    CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
    PoTest::SetUp();
    ASSERT_TRUE(InputInjector::attachPad());
  }
  void TearDown() override {
    InputInjector::detachPad();
    PoTest::TearDown();
    CalLoader::setLoadingMode(0);
  }
  void addBeforeInit() override {
    animation = new AnimationComp;
    animation->createCoreModel("po");
    animation->loadAnimationParams("po");
    animation->createModelInstance();
    poEntity->addComponent(animation);
  }
  // The pad's X: the attack button without a window for the mouse.
  void attackButton(bool down) {
    platform::XInputGamepad pad;
    pad.wButtons = down ? platform::XINPUT_GAMEPAD_X : 0;
    InputInjector::setPad(pad);
  }
  /// The time into the blow that plays, or -1.
  float blowTime() const { return po->currentAttack.empty() ? -1.0f : animation->getAnimationTime(po->currentAttack); }
};

TEST_F(PoComboTest, ThePressInsideEachWindowChainsTheBlowsAndMovementEndsTheirTail) {
  // A press is taken by the blow it falls in: inside the window of kick1 (0.1 to 0.35 s of it)
  // or of kick2 (0.1 to 0.4 s) it queues the next blow, which starts when the one before
  // stops counting as playing; outside the window it is lost. Moving in the tail of a blow
  // ends it into a run; moving while it plays does not.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, float>> presses;  // the attack button, in this blow, at this time
    float moveFrom;                                        // W held from this time into the last blow (-1: never)
    std::vector<std::string> blows;
    const char* end;
  } cases[] = {
      {"one press", {}, -1.0f, {"kick1"}, "idleWar"},
      {"inside kick1's window", {{"kick1", 0.2f}}, -1.0f, {"kick1", "kick2"}, "idleWar"},
      {"before kick1's window", {{"kick1", 0.0f}}, -1.0f, {"kick1"}, "idleWar"},
      {"after kick1's window", {{"kick1", 0.42f}}, -1.0f, {"kick1"}, "idleWar"},
      {"inside both windows: the sweep", {{"kick1", 0.2f}, {"kick2", 0.25f}}, -1.0f, {"kick1", "kick2", "spin"},
       "idleWar"},
      {"moving in kick1's tail", {}, 0.55f, {"kick1"}, "run"},
      {"moving while kick1 plays", {}, 0.15f, {"kick1"}, "run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    po->onSceneReset();
    po->warMode = false;
    frames(3);
    ASSERT_EQ(po->getState(), "idle");
    attackButton(true);
    frame();
    attackButton(false);
    std::vector<std::string> blows;
    std::vector<float> movedAt;
    size_t next = 0;
    bool moving = false, spinCollider = false;
    for (int i = 0; i < 120; ++i) {
      frame();
      const std::string& blow = po->currentAttack;
      if (!blow.empty() && (blows.empty() || blows.back() != blow)) blows.push_back(blow);
      const float t = blowTime();
      if (next < c.presses.size() && blow == c.presses[next].first && t >= c.presses[next].second) {
        attackButton(true);
        frame();
        attackButton(false);
        ++next;
      }
      if (!moving && c.moveFrom >= 0.0f && blow == c.blows.back() && t >= c.moveFrom) {
        key('W', true);
        moving = true;
        // While the blow still plays, the held run waits for its end.
        if (animation->isActionPlaying(blow)) {
          frame();
          EXPECT_EQ(po->getState(), "combo") << "at " << t;
        }
      }
      if (Entity* e = EntityManager::get().getEntityByName("po_Bip001 R Hand"))
        if (CombatCollider* collider = e->getComponent<CombatCollider>())
          spinCollider = spinCollider || (blow == "spin" && collider->colliderType == 1);
      if (po->getState() == c.end && po->currentAttack.empty()) break;
      if (moving && po->getState() == "run") break;
    }
    key('W', false);
    EXPECT_EQ(next, c.presses.size()) << "every press was made";
    EXPECT_EQ(blows, c.blows);
    EXPECT_EQ(po->getState(), c.end);
    EXPECT_FALSE(po->blocked);
    EXPECT_EQ(spinCollider, c.blows.back() == "spin") << "the sweep's collider is the growing ring";
    frames(10);
  }
}

TEST_F(PoComboTest, ABlowsBlockedPartRefusesHits) {
  // kick1 takes no ordinary hit from 0.05 to 0.3 s into it.
  attackButton(true);
  frame();
  attackButton(false);
  std::vector<std::pair<float, bool>> blockedAt;
  bool refused = false;
  for (int i = 0; i < 30 && po->getState() != "idleWar"; ++i) {
    frame();
    if (po->currentAttack != "kick1") continue;
    blockedAt.emplace_back(blowTime(), po->blocked);
    if (po->blocked && !refused) {
      // A hit inside that part is refused; its direction is still kept.
      EventParams hit;
      hit["damageType"] = 1;
      hit["damageDir"] = Vector3(1, 0, 0);
      EXPECT_FALSE(po->onMessage("processImpact", &hit));
      EXPECT_FLOAT_EQ(po->damageDir.x, 1.0f);
      refused = true;
    }
  }
  ASSERT_FALSE(blockedAt.empty());
  EXPECT_TRUE(refused);
  // The blocked flag is set by the blow's update, from the time it reached then.
  for (const auto& [t, blocked] : blockedAt) EXPECT_EQ(blocked, t >= 0.05f && t < 0.3f) << t;
  EXPECT_EQ(po->getState(), "idleWar") << "the refused hit left the blow to end";
}

}  // namespace
