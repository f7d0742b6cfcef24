// Hun and po played through the sample level in-process: keys and a pad
// injected through the platform layer drive hun through run, jump, double jump
// and landing, a three-hit combo, a dash and a smash, while the third-person
// camera follows, and po over the level's gap that only her glide crosses.
// Checks the states they pass, where they go and the events their moves post.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/GameSceneHooks.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/CharacterMovements.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/effects/InvisibilityController.h"
#include "game/effects/NeckBallComp.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/particles/TailManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "game/sound/SoundComp.h"
#include "platform/window/GamePad.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

using platform::InputInjector;

constexpr float kDt = 1.0f / 30.0f;

class HeroPlay : public LevelSuite {
 protected:
  void SetUp() override {
    ASSERT_NE(d3dDevice, nullptr);
    ASSERT_TRUE(platform::SdlSession::acquireInput());
    platform::Keyboard::releaseAll();
    padAttached = InputInjector::attachPad();
    SceneHooks::set(&hooks);
    game.setScreenSize(kWidth, kHeight);
    game.boot();
    SceneManager::get().changeScene(1);
    for (int i = 0; i < 20; ++i) frame();
    EntityManager& em = EntityManager::get();
    player = em.getEntityByName("player");
    ASSERT_NE(player, nullptr);
    Entity* hunEntity = em.getEntityByTag("hun");
    ASSERT_NE(hunEntity, nullptr);
    hun = hunEntity->getComponent<AIPlayerHun>();
    ASSERT_NE(hun, nullptr);
    Entity* poEntity = em.getEntityByTag("po");
    ASSERT_NE(poEntity, nullptr);
    po = poEntity->getComponent<AIPlayerPo>();
    ASSERT_NE(po, nullptr);
    controller = player->getComponent<AIPlayer>();
    ASSERT_NE(controller, nullptr);
    // Po starts the level, standing still on the ground within a second.
    EXPECT_EQ(controller->getState(), "po");
    for (int i = 0; i < 30 && po->getState() != "idle"; ++i) frame();
    EventDispatcher::get().subscribe(EventNames::SMASH_START, [this](Event&) { events.push_back("smash_start"); },
                                     listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event&) { events.push_back("smash"); },
                                     listenerKey(this));
  }
  void TearDown() override {
    platform::Keyboard::releaseAll();
    if (padAttached) InputInjector::detachPad();
    game.end();
    SceneHooks::set(nullptr);
    platform::SdlSession::releaseInput();
  }
  void frame() {
    lockRenderMutex();
    GameTimer::get().delta = kDt;
    InputManager::get().update(kDt);
    game.update();
    unlockRenderMutex();
  }
  // Runs frames until the condition holds (at most max frames); records every state hun passes.
  bool runUntil(const std::function<bool()>& done, int max) {
    for (int i = 0; i < max; ++i) {
      frame();
      seen.insert(hun->getState());
      if (done()) return true;
    }
    return false;
  }
  void frames(int n) { runUntil([] { return false; }, n); }
  void key(int vk, bool down) { InputInjector::key(vk, down); }
  void pad(uint16_t buttons) {
    platform::XInputGamepad g;
    g.wButtons = buttons;
    InputInjector::setPad(g);
  }
  std::string state() const { return hun->getState(); }
  // Switches to hun, who then stands still.
  void playHun() {
    controller->requestSwitch();
    for (int i = 0; i < 5 && controller->getState() != "hun"; ++i) frame();
    ASSERT_EQ(controller->getState(), "hun");
    for (int i = 0; i < 30 && hun->getState() != "idle"; ++i) frame();
  }

  Entity* player = nullptr;
  AIPlayerHun* hun = nullptr;
  AIPlayerPo* po = nullptr;
  AIPlayer* controller = nullptr;
  bool padAttached = false;
  std::set<std::string> seen;
  std::vector<std::string> events;
};

TEST_F(HeroPlay, RunsJumpsDoubleJumpsAndLands) {
  playHun();
  EXPECT_EQ(player->getComponent<AIPlayer>()->getState(), "hun");
  const Vector3 start = player->getPosition();
  // The level's opening flight is still on; his first step ends it behind him.
  const Entity* flight = EntityManager::get().getEntityByName("opening_camera");
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(hooks.getActiveCamera(), flight->getComponent<CameraComp>());

  key('W', true);
  ASSERT_TRUE(runUntil([&] { return state() == "run"; }, 10));
  EXPECT_EQ(hooks.getActiveCamera(), EntityManager::get().getEntityByName("mainCamera")->getComponent<CameraComp>());
  frames(30);
  const Vector3 ran = player->getPosition();
  // A second of running covers several units (a tenth of a second at walking pace, then full speed).
  EXPECT_GT(ran.distanceXZ(start), 2.0f);

  key(platform::VK_SPACE, true);
  ASSERT_TRUE(runUntil([&] { return state() == "jumpAscend"; }, 5));
  key(platform::VK_SPACE, false);
  ASSERT_TRUE(runUntil([&] { return player->getPosition().y > ran.y + 1.0f; }, 20));
  key(platform::VK_SPACE, true);
  ASSERT_TRUE(runUntil([&] { return state() == "jumpX2Ascend"; }, 5));
  key(platform::VK_SPACE, false);
  float top = 0.0f;
  ASSERT_TRUE(runUntil([&] {
    top = std::max(top, player->getPosition().y);
    return state() == "landing";
  }, 150));
  key('W', false);
  // The second jump took him higher than one jump does.
  EXPECT_GT(top - ran.y, 3.0f);
  ASSERT_TRUE(runUntil([&] { return state() == "idle"; }, 60));
  EXPECT_NEAR(player->getPosition().y, ran.y, 0.2f);
  for (const char* s : {"jump", "jumpAscend", "jumpX2", "jumpX2Ascend", "jumpX2Top", "jumpX2Descend", "landing"})
    EXPECT_EQ(seen.count(s), 1u) << s;
  EXPECT_GT(player->getPosition().distanceXZ(ran), 2.0f);  // he kept moving through the air

  // The camera stayed behind him.
  Entity* camera = EntityManager::get().getEntityByName("mainCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_LT(camera->getPosition().distanceXZ(player->getPosition()), 8.0f);
  ThirdPCameraController* follow = camera->getComponent<ThirdPCameraController>();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->getState(), "freeControl");
  EXPECT_EQ(follow->target, player->getTransform());
  EXPECT_EQ(hooks.getActiveCamera(), camera->getComponent<CameraComp>());
}

TEST_F(HeroPlay, ThreeHitComboDashAndSmash) {
  if (!padAttached) GTEST_SKIP() << "no virtual pad";
  playHun();
  // Attack, and ask for the next blow inside each window.
  std::vector<std::string> attacks;
  for (int hit = 0; hit < 3; ++hit) {
    pad(platform::XINPUT_GAMEPAD_X);
    frame();
    pad(0);
    const std::string expected = "attack" + std::to_string(hit + 1);
    ASSERT_TRUE(runUntil([&] { return hun->currentAttack == expected; }, 30)) << expected;
    attacks.push_back(hun->currentAttack);
    frames(5);  // into the window of the next blow
    // The blow's stele lays a trail behind hun's limb, drawn with the level's frame.
    if (hit == 0) {
      EXPECT_FALSE(TailManager::get().getLiveTails().empty());
      EXPECT_GT(TailManager::get().getRenderer().getVertexCursor(), 0u);
    }
  }
  ASSERT_TRUE(runUntil([&] { return state() == "idle"; }, 90));
  EXPECT_EQ(attacks, (std::vector<std::string>{"attack1", "attack2", "attack3"}));
  EXPECT_FALSE(hun->busy);

  // A dash out of a run.
  key('W', true);
  ASSERT_TRUE(runUntil([&] { return state() == "run"; }, 10));
  frames(5);
  key('E', true);
  ASSERT_TRUE(runUntil([&] { return state() == "dashing"; }, 5));
  key('E', false);
  key('W', false);
  ASSERT_TRUE(runUntil([&] { return state() == "idle"; }, 60));

  // A smash released too early is lost; one held for two seconds lands.
  key('Q', true);
  ASSERT_TRUE(runUntil([&] { return state() == "smash"; }, 5));
  frames(15);
  key('Q', false);
  ASSERT_TRUE(runUntil([&] { return state() == "idle"; }, 10));
  EXPECT_TRUE(events.empty());
  key('Q', true);
  ASSERT_TRUE(runUntil([&] { return state() == "smash"; }, 5));
  frames(60);
  key('Q', false);
  ASSERT_TRUE(runUntil([&] { return state() == "endSmash"; }, 90));
  ASSERT_TRUE(runUntil([&] { return state() == "idle"; }, 90));
  EXPECT_EQ(events, (std::vector<std::string>{"smash_start", "smash"}));
  EXPECT_EQ(seen.count("smashing"), 1u);
}

// Po on the tower, facing the floating ledge nine units away: a double jump
// alone falls into the gap; held into a glide it carries her across.
TEST_F(HeroPlay, PoGlidesOverTheGapThatADoubleJumpCannotCross) {
  CharacterControllerComp* body = player->findComponent<CharacterControllerComp>();
  ASSERT_NE(body, nullptr);
  auto crossing = [&](bool glide) {
    // Placed, given a second to stand and placed again: the second try starts where the first
    // fell, and the turning fan in the gap may have been carrying po round.
    for (int place = 0; place < 2; ++place) {
      body->setTransform(Vector3(10.0f, 3.1f, -1.0f), D3DXQUATERNION(0, 0, 0, 1));  // facing +z
      GameplayHelper::get().alignCameraToPlayer();
      if (place == 0) frames(30);
    }
    for (int i = 0; i < 30 && po->getState() != "idle"; ++i) frame();
    key('W', true);
    key(platform::VK_SPACE, true);
    bool ok = runUntil([&] { return po->getState() == "jumpTop"; }, 30);
    key(platform::VK_SPACE, false);
    // The second jump at the top of the first.
    ok = ok && runUntil([&] { return body->getVerticalVelocity() < 0.5f; }, 15);
    key(platform::VK_SPACE, true);
    ok = ok && runUntil([&] { return po->getState() == "jumpX2Ascend"; }, 5);
    if (!glide) key(platform::VK_SPACE, false);
    ok = ok && runUntil([&] { return po->getState() == "landing"; }, 240);
    key('W', false);
    key(platform::VK_SPACE, false);
    frames(30);
    return ok;
  };
  ASSERT_TRUE(crossing(false));
  EXPECT_LT(player->getPosition().y, 1.0f) << "a double jump alone falls into the gap";
  ASSERT_TRUE(crossing(true));
  EXPECT_NEAR(player->getPosition().y, 6.5f, 0.3f) << "the glide reaches the ledge";
  EXPECT_GT(player->getPosition().z, 8.4f);
}

// The switch shows in the level: hun and back to po, the second press honoured after half a second.
TEST_F(HeroPlay, TheSwitchButtonChangesTheActiveCharacter) {
  if (!padAttached) GTEST_SKIP() << "no virtual pad";
  SoundComp* playerSounds = player->getComponent<SoundComp>();
  ASSERT_NE(playerSounds, nullptr);
  const struct {
    const char* character;
    const char* particles;
  } switches[] = {{"hun", "changeHun"}, {"po", "changePo"}};
  for (const auto& to : switches) {
    pad(platform::XINPUT_GAMEPAD_DPAD_RIGHT);
    frame();
    pad(0);
    frames(2);
    EXPECT_EQ(controller->getState(), to.character);
    EXPECT_TRUE(ParticleSystemManager::get().isGroupActive(to.particles)) << to.particles;
    EXPECT_TRUE(playerSounds->isSoundActive("change"));
    frames(18);
  }
  EXPECT_TRUE(po->isActive());
  EXPECT_FALSE(hun->isActive());
}

// Her abilities reach her looks in the level: E turns her skin invisible and puts her neck
// balls out, ten seconds later they light again; Q shows the hidden platform.
TEST_F(HeroPlay, PoTurnsInvisibleAndRevealsTheHiddenPlatform) {
  EntityManager& em = EntityManager::get();
  InvisibilityController* look = em.getEntityByTag("po")->getComponent<InvisibilityController>();
  ASSERT_NE(look, nullptr);
  Entity* ball = em.getEntityByName("ball_5");
  ASSERT_NE(ball, nullptr);
  Entity* hidden = em.getEntityByName("hidden_platform");
  ASSERT_NE(hidden, nullptr);
  RevealTheHiddenComp* platform = hidden->getComponent<RevealTheHiddenComp>();
  ASSERT_NE(platform, nullptr);

  key('E', true);
  frame();
  key('E', false);
  frames(3);
  EXPECT_TRUE(po->invisible);
  EXPECT_TRUE(look->isInvisible());
  EXPECT_FALSE(ball->getComponent<NeckBallComp>()->isLit());
  EXPECT_FALSE(controller->isVisible());

  EXPECT_FLOAT_EQ(platform->revealTime, 0.0f);
  key('Q', true);
  frame();
  key('Q', false);
  frames(12);  // the reveal follows its gesture by 0.3 s
  EXPECT_GT(platform->revealTime, 9.0f);

  frames(300);  // ten seconds
  EXPECT_FALSE(po->invisible);
  EXPECT_FALSE(look->isInvisible());
  frames(170);  // the highest ball lights first, when five of the ten seconds of the recharge are left
  EXPECT_TRUE(ball->getComponent<NeckBallComp>()->isLit());
  EXPECT_FALSE(em.getEntityByName("ball_0")->getComponent<NeckBallComp>()->isLit());
}

// Po's combo on the attack button: two kicks and the spinning sweep, each asked for in the
// window of the one before; inside a kick's blocked window she refuses a hit. Standing still
// afterwards, she starts one of her idle actions within about six seconds.
TEST_F(HeroPlay, PoKicksThroughHerComboThenIdles) {
  if (!padAttached) GTEST_SKIP() << "no virtual pad";
  std::vector<std::string> attacks;
  bool refusedInWindow = false;
  for (int hit = 0; hit < 3; ++hit) {
    pad(platform::XINPUT_GAMEPAD_X);
    frame();
    pad(0);
    const char* expected[] = {"kick1", "kick2", "spin"};
    ASSERT_TRUE(runUntil([&] { return po->currentAttack == expected[hit]; }, 30)) << expected[hit];
    attacks.push_back(po->currentAttack);
    frames(5);  // into the window of the next blow
    if (hit == 0) {
      EventParams blow;
      blow["damageType"] = 1;
      refusedInWindow = po->blocked && !po->onMessage("processImpact", &blow);
    }
  }
  EXPECT_TRUE(refusedInWindow);
  ASSERT_TRUE(runUntil([&] { return po->getState() == "idle"; }, 120));
  EXPECT_EQ(attacks, (std::vector<std::string>{"kick1", "kick2", "spin"}));
  EXPECT_FALSE(po->busy);

  AnimationComp* animation = EntityManager::get().getEntityByTag("po")->getComponent<AnimationComp>();
  ASSERT_NE(animation, nullptr);
  const bool idling = runUntil([&] {
    for (const std::string& action : po->idleActions)
      if (animation->isActionRunning(action)) return true;
    return false;
  }, 240);
  EXPECT_TRUE(idling);
}

// Po's kick from the air out of a real jump: Space tapped, then R and F held together a moment
// later, anywhere on the way up to the top of the jump, the second key a frame or two after the
// first as fingers press them. She stops in the air for the kick, then falls and lands.
TEST_F(HeroPlay, PoKicksFromTheAirOnTheWayUpOfAJump) {
  CharacterControllerComp* body = player->findComponent<CharacterControllerComp>();
  ASSERT_NE(body, nullptr);
  const struct {
    float after;  // seconds from the jump's press to the first of the two keys
    int apart;    // frames between the two keys
  } cases[] = {{0.1f, 0}, {0.15f, 1}, {0.25f, 0}, {0.3f, 2}, {0.4f, 1}, {0.5f, 0}, {0.5f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.after << " s after the jump, the keys " << c.apart << " frames apart");
    const float ground = player->getPosition().y;
    key(platform::VK_SPACE, true);
    frame();
    key(platform::VK_SPACE, false);
    frames(static_cast<int>(c.after / kDt + 0.5f) - 1);
    key('R', true);
    frames(c.apart);
    key('F', true);
    const bool kicked = runUntil([&] { return po->currentAttack == "air"; }, 3);
    const float height = player->getPosition().y;
    frames(3);
    key('R', false);
    key('F', false);
    EXPECT_TRUE(kicked);
    if (kicked) {
      // Stopped in the air, above the ground, for the kick.
      EXPECT_GT(height, ground + 0.5f);
      EXPECT_NEAR(player->getPosition().y, height, 0.1f);
      EXPECT_NEAR(body->getVerticalVelocity(), 0.0f, 0.5f);
    }
    // Then she falls and lands.
    ASSERT_TRUE(runUntil([&] { return po->getState() == "idle" || po->getState() == "idleWar"; }, 150));
    EXPECT_NEAR(player->getPosition().y, ground, 0.05f);
  }
}

}  // namespace
