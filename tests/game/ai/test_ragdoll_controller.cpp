// The ragdoll controller with a real Bullet world and the generated hun: its
// tree, its tuning file, the throw, the decision to recover, and a whole
// recovery from a fall to the recovery animation.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/RagdollControllerComp.h"
#include "game/animation/AnimationMixer.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/GameplayManager.h"
#include "tests/game/physics/RagdollFixture.h"

namespace {

class RagdollController : public RagdollFixture {
 protected:
  void SetUp() override {
    RagdollFixture::SetUp();
    if (scratch.empty()) return;
    std::filesystem::create_directories(scratch + "/data/gameplay");
    // A short float keeps the test quick; the rest as shipped.
    std::ofstream(scratch + "/data/gameplay/ragdoll_controller.xml")
        << "<properties freezeDuration='0.05' mainRecoveryBone='Bip001 Spine'/>";
  }
  void TearDown() override {
    GameplayManager::get().clear();
    RagdollFixture::TearDown();
  }

  /// hun standing at position with a built ragdoll and a controller, as the builders leave them.
  RagdollControllerComp* makeHero(const Vector3& position) {
    hero = makeCharacter("hero", "hun", "hun", position);
    auto* controller = new RagdollControllerComp;
    controller->deactivate();
    hero->addComponent(controller);
    hero->enable();  // builds the ragdoll, leaves the controller off
    animationOf(hero)->update();
    frames(1);
    return controller;
  }
  /// One frame in the level's order: animation, gameplay list, physics. The float is
  /// timed on the game clock, which is real time: frames spent floating take a while.
  void frame() {
    const Ibtnode* node = hero->getComponent<RagdollControllerComp>()->getCurrentNode();
    if (node && node->name == "keepFreezeedGravityAction") std::this_thread::sleep_for(std::chrono::milliseconds(5));
    animationOf(hero)->update();
    GameplayManager::get().update();
    manager.stepFrame(kDt);
  }
  /// Frames until the controller stops (at most limit); returns the count.
  int runUntilIdle(RagdollControllerComp* controller, int limit) {
    int n = 0;
    while (controller->isActive() && n < limit) {
      frame();
      ++n;
    }
    return n;
  }

  Entity* hero = nullptr;
};

TEST_F(RagdollController, BuildsTheRecoveryTree) {
  RagdollControllerComp* controller = makeHero(Vector3(0, 0, 0));
  const std::vector<std::pair<const char*, const char*>> nodes = {
      {"root", ""},
      {"recoverRagdollPoseSecuence", "root"},
      {"raiseRagdollAction", "recoverRagdollPoseSecuence"},
      {"freezeGravitySecuence", "recoverRagdollPoseSecuence"},
      {"freezeGravityAction", "freezeGravitySecuence"},
      {"keepFreezeedGravityAction", "freezeGravitySecuence"},
      {"unFreezeGravityAction", "freezeGravitySecuence"},
      {"fallingRagdollAction", "recoverRagdollPoseSecuence"},
      {"setupRagdollToAnimPoseBlendingAction", "recoverRagdollPoseSecuence"},
      {"blendToAnimationPoseAction", "recoverRagdollPoseSecuence"},
      {"setCharacterInWorldAction", "recoverRagdollPoseSecuence"},
      {"playbackAnimationAction", "recoverRagdollPoseSecuence"},
      {"updateCharacterCapsuleAction", "root"},
      {"idle", "root"},
  };
  EXPECT_EQ(controller->getTreeName(), "ragdoll_controller");
  EXPECT_EQ(controller->getRoot(), controller->findNode("root"));
  EXPECT_EQ(controller->getRoot()->kind, BT_PRIORITY);
  std::string parentOfPrevious;
  for (const auto& [name, parent] : nodes) {
    SCOPED_TRACE(name);
    Ibtnode* node = controller->findNode(name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent ? node->parent->name : std::string(), parent);
    const bool sequence = std::string(name).find("Secuence") != std::string::npos;
    EXPECT_EQ(node->kind, std::string(name) == "root" ? BT_PRIORITY : sequence ? BT_SEQUENCE : BT_ACTION);
  }
  EXPECT_EQ(controller->findNode("root")->children.size(), 3u);
  EXPECT_EQ(controller->findNode("recoverRagdollPoseSecuence")->children.size(), 7u);
  // Enabling the entity never starts the controller.
  EXPECT_FALSE(controller->isActive());
  hero->enable();
  EXPECT_FALSE(controller->isActive());
}

TEST_F(RagdollController, TuningFileDefaultsAndSave) {
  RagdollControllerComp c;
  EXPECT_FLOAT_EQ(c.freezeDuration, 3.0f);
  EXPECT_FALSE(c.load("data/gameplay/none.xml"));
  EXPECT_FLOAT_EQ(c.freezeDuration, 3.0f);  // a missing file keeps the construction values
  std::istringstream partial("<x><properties raiseHeight='0.5' ragdollFreezableEnabled='false'/></x>");
  c.angularAttenuance = 0.9f;
  ASSERT_TRUE(c.xmlParseStream(partial, "test"));
  EXPECT_FLOAT_EQ(c.freezeDuration, 2.0f);  // absent attributes take the table's defaults
  EXPECT_FLOAT_EQ(c.angularAttenuance, 0.4f);
  EXPECT_FLOAT_EQ(c.raiseHeight, 0.5f);
  EXPECT_FALSE(c.ragdollFreezableEnabled);
  EXPECT_EQ(c.mainRecoveryBone, "Bip001 Spine");

  c.mainRecoveryBone = "Bip001 Head";
  c.save("saved.xml");
  std::ifstream file("saved.xml");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // One bare "properties" element, nothing around it.
  const size_t start = text.find("<properties");
  ASSERT_NE(start, std::string::npos) << text;
  EXPECT_EQ(text.find('<', start + 1), std::string::npos) << text;
  RagdollControllerComp back;
  ASSERT_TRUE(back.load("saved.xml"));
  EXPECT_EQ(back.mainRecoveryBone, "Bip001 Head");
  EXPECT_FLOAT_EQ(back.raiseHeight, 0.5f);
  EXPECT_FALSE(back.ragdollFreezableEnabled);

  RagdollControllerComp shipped;
  EXPECT_TRUE(shipped.load(repo + "/data/gameplay/ragdoll_controller.xml"));
}

TEST_F(RagdollController, ASmashWithoutForceThrowsWithAZeroPush) {
  RagdollControllerComp* controller = makeHero(Vector3(0, 0, 0));
  Event smashed(EventNames::ENTITY_SMASHED);
  controller->receiveEvent(smashed);
  EXPECT_FALSE(ragdollOf(hero)->isRagdollActive());  // not thrown unless ragdollOnForce
  controller->setRagdollOnForce(true);
  controller->receiveEvent(smashed);
  EXPECT_TRUE(ragdollOf(hero)->isRagdollActive());
  EXPECT_TRUE(controller->isActive());
  EXPECT_FALSE(controller->isRecoveryFinished());
  EXPECT_EQ(controller->getForce(), Vector3(0, 0, 0));
  EXPECT_LT(ragdollOf(hero)->getRagdollBody("Bip001").body->getLinearVelocity().length(), 1e-4f);
  // The character is not snapped anywhere by the throw.
  frame();
  EXPECT_LT(hero->getPosition().x * hero->getPosition().x + hero->getPosition().z * hero->getPosition().z, 0.05f);
}

TEST_F(RagdollController, TheEntityFollowsThePelvisWithTheCharactersHeading) {
  for (float yaw : {0.0f, 0.7f, -2.0f}) {
    SCOPED_TRACE(yaw);
    RagdollControllerComp* controller = makeHero(Vector3(3, 0, 0));
    D3DXQUATERNION turn;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQuaternionRotationAxis(&turn, &up, yaw);
    hero->getTransform()->setWorldPositionAndRotation(Vector3(3, 0, 0), turn);
    animationOf(hero)->update();
    frames(1);
    // A nudge, so that the ragdoll is not at rest and the entity follows its pelvis.
    controller->activateRagdoll(Vector3(0.4f, 0, 0));
    frame();
    EXPECT_EQ(controller->getCurrentNode(), nullptr);
    const D3DXQUATERNION r = hero->getTransform()->getRotation();
    EXPECT_NEAR(std::fabs(r.x * turn.x + r.y * turn.y + r.z * turn.z + r.w * turn.w), 1.0f, 1e-3f);
    EXPECT_NEAR(hero->getPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(hero->getPosition().y, 1.01f, 0.05f);  // the pelvis, and recoverYOffset
    entities.pop_back();
  }
}

TEST_F(RagdollController, DecidesToRecoverAtRestOrOnRequestOnly) {
  RagdollControllerComp* controller = makeHero(Vector3(0, 0, 0));
  controller->setRecoveryEnabled(true);
  // Animation-driven: no decision, unless asked.
  EXPECT_FALSE(controller->shouldRecover());
  controller->forceRecover();
  EXPECT_TRUE(controller->shouldRecover());
  EXPECT_FALSE(controller->shouldRecover());  // one request, one recovery

  controller->activateRagdoll(Vector3(0, 0, 0));
  btRigidBody* pelvis = ragdollOf(hero)->getRagdollBody("Bip001").body;
  struct Case {
    float speed;
    bool recover;
  } cases[] = {{0.0f, true}, {0.09f, true}, {0.2f, false}, {5.0f, false}, {9.9f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    pelvis->setLinearVelocity(btVector3(c.speed, 0, 0));
    EXPECT_EQ(controller->shouldRecover(), c.recover);
  }
  // Sliding (between the rest and fast speeds) never triggers the timer.
  GameTimer::get().delta = 1.0f;
  for (int i = 0; i < 5; ++i) {
    pelvis->setLinearVelocity(btVector3(5, 0, 0));
    EXPECT_FALSE(controller->shouldRecover());
  }
  // Fast for more than maxTimeInRagdollMode (3 s) does.
  pelvis->setLinearVelocity(btVector3(11, 0, 0));
  EXPECT_FALSE(controller->shouldRecover());
  EXPECT_FALSE(controller->shouldRecover());
  EXPECT_FALSE(controller->shouldRecover());
  EXPECT_TRUE(controller->shouldRecover());
  GameTimer::get().delta = kDt;
  // With recovery off only a request counts.
  controller->setRecoveryEnabled(false);
  pelvis->setLinearVelocity(btVector3(0, 0, 0));
  EXPECT_FALSE(controller->shouldRecover());
  controller->forceRecover();
  EXPECT_TRUE(controller->shouldRecover());
  EXPECT_TRUE(controller->isRagdollAtRest());
}

TEST_F(RagdollController, AThrownCharacterFallsRestsRisesAndPlaysItsRecovery) {
  RagdollControllerComp* controller = makeHero(Vector3(1, 0, 2));
  controller->setRecoverAnimation("idle");
  AnimationComp* animation = animationOf(hero);
  RagdollComp* ragdoll = ragdollOf(hero);
  controller->activateRagdoll(Vector3(0, 2, 6));
  ASSERT_TRUE(ragdoll->isRagdollActive());
  EXPECT_FALSE(animation->isActive());

  // Down: the entity follows the pelvis while the ragdoll moves.
  std::vector<std::string> seen;
  float pelvisLowest = 10.0f;
  int blendTicks = 0;
  for (int i = 0; i < 1200 && controller->isActive(); ++i) {
    frame();
    const Ibtnode* node = controller->getCurrentNode();
    const std::string name = node ? node->name : "(root)";
    if (seen.empty() || seen.back() != name) seen.push_back(name);
    if (name == "blendToAnimationPoseAction") ++blendTicks;
    if (ragdoll->isRagdollActive())
      pelvisLowest = std::min(pelvisLowest, float(ragdoll->getRagdollBody("Bip001").pose.getOrigin().y()));
  }
  ASSERT_FALSE(controller->isActive()) << "never finished: " << ::testing::PrintToString(seen);
  EXPECT_TRUE(controller->isRecoveryFinished());
  EXPECT_LT(pelvisLowest, 0.4f);  // it did lie on the floor
  // The sequence ran its actions in order.
  const std::vector<std::string> order = {"raiseRagdollAction", "keepFreezeedGravityAction", "fallingRagdollAction",
                                          "blendToAnimationPoseAction", "(root)"};
  size_t at = 0;
  for (const std::string& name : seen)
    if (at < order.size() && name == order[at]) ++at;
  EXPECT_EQ(at, order.size()) << ::testing::PrintToString(seen);
  // The blend lasts 0.15 s: the frame of its set-up, then nine 1/60 s blending ticks
  // (the next one ends it in its own tick).
  EXPECT_EQ(blendTicks, 10);

  // Up: animation-driven, playing the recovery cycle, standing on the floor where it fell.
  EXPECT_FALSE(ragdoll->isRagdollActive());
  EXPECT_TRUE(animation->isActive());
  EXPECT_EQ(animation->getCurrentCycleId(), animation->getAnimationId("idle"));
  EXPECT_EQ(ragdoll->getModel()->getSkeletonWrapper().getModelSpaceCount(), 0);
  const Vector3 p = hero->getPosition();
  EXPECT_NEAR(p.y, 0.01f, 0.05f);
  // Where the pelvis lay, not where it stood.
  EXPECT_EQ(p, controller->getCharacterPosition());
  EXPECT_GT((p.x - 1) * (p.x - 1) + (p.z - 2) * (p.z - 2), 0.01f);
  frame();
  // The skeleton stands: the head above the pelvis again.
  const Vector3 head = animation->getBonePosition("Bip001 Head");
  const Vector3 root = animation->getBonePosition("Bip001");
  EXPECT_GT(head.y - root.y, 0.5f);

  // A second throw starts raising from the speed the first one left.
  const float carried = controller->getRaiseSpeed();
  EXPECT_GT(carried, 0.0f);
  controller->activateRagdoll(Vector3(0, 0, 0));
  runUntilIdle(controller, 1200);
  EXPECT_TRUE(controller->isRecoveryFinished());
}

TEST_F(RagdollController, WithoutRecoveryTheRagdollStaysDownUntilDisabled) {
  RagdollControllerComp* controller = makeHero(Vector3(0, 0, 0));
  controller->setRecoveryEnabled(false);
  controller->activateRagdoll(Vector3(0, 0, 3));
  for (int i = 0; i < 300; ++i) frame();
  EXPECT_TRUE(controller->isActive());
  EXPECT_TRUE(ragdollOf(hero)->isRagdollActive());
  EXPECT_FALSE(controller->isRecoveryFinished());
  controller->disableRagdoll();
  EXPECT_FALSE(ragdollOf(hero)->isRagdollActive());
}

}  // namespace
