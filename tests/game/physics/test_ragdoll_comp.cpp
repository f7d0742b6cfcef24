// The ragdoll component with a real Bullet world and the generated characters:
// building on the first activation, following the animation, the joints, the
// two modes, a fall to rest, and leaving the world with its entity.
#include <gtest/gtest.h>

#include <cmath>

#include <cal3d/bone.h>

#include "tests/game/physics/RagdollFixture.h"

namespace {

using Ragdoll = RagdollFixture;

// The world's action list, which the world does not expose.
struct WorldPeek : btDiscreteDynamicsWorld {
  static int actionCount(btDiscreteDynamicsWorld* world) { return static_cast<WorldPeek*>(world)->m_actions.size(); }
};

float heightAbove(const btTransform& a, const btTransform& b) { return a.getOrigin().y() - b.getOrigin().y(); }

TEST_F(Ragdoll, BuildsOnceOnItsFirstActivation) {
  Entity* hero = makeCharacter("hero", "hun", "hun", Vector3(0, 0, 0));
  RagdollComp* ragdoll = ragdollOf(hero);
  // Switched off by its builder: nothing loaded, nothing in the world.
  EXPECT_FALSE(ragdoll->isBuilt());
  EXPECT_TRUE(ragdoll->getBodies().empty());
  EXPECT_TRUE(ragdoll->getDescription().bones.empty());
  const int objectsBefore = manager.getWorld()->getNumCollisionObjects();

  ragdoll->activate();
  ASSERT_TRUE(ragdoll->isBuilt());
  EXPECT_EQ(ragdoll->getBodies().size(), 11u);
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), objectsBefore + 11);
  EXPECT_EQ(manager.getWorld()->getNumConstraints(), 10);
  EXPECT_EQ(WorldPeek::actionCount(manager.getWorld()), 1);
  ragdoll->deactivate();
  ragdoll->activate();
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), objectsBefore + 11);
  EXPECT_EQ(WorldPeek::actionCount(manager.getWorld()), 1);

  // The mode switches are idempotent.
  ragdoll->deactivateRagdoll();
  EXPECT_FALSE(ragdoll->isRagdollActive());
  EXPECT_TRUE(animationOf(hero)->isActive());
  ragdoll->activateRagdoll();
  ragdoll->activateRagdoll();
  EXPECT_TRUE(ragdoll->isRagdollActive());
  EXPECT_FALSE(animationOf(hero)->isActive());
  // Switching the component off hands the character back to its animation.
  ragdoll->deactivate();
  EXPECT_FALSE(ragdoll->isRagdollActive());
  EXPECT_TRUE(animationOf(hero)->isActive());
}

TEST_F(Ragdoll, AnimationDrivenBodiesRideJustAboveTheirBones) {
  Entity* hero = makeCharacter("hero", "hun", "hun", Vector3(2, 0, -1));
  RagdollComp* ragdoll = ragdollOf(hero);
  ragdoll->activate();
  for (const auto& entry : ragdoll->getBodies()) {
    SCOPED_TRACE(entry.first);
    const RagdollBody& body = entry.second;
    ASSERT_NE(body.body, nullptr);
    EXPECT_TRUE(body.body->isKinematicObject());
    EXPECT_FALSE(body.body->hasContactResponse());
    EXPECT_EQ(body.body->getBroadphaseHandle()->m_collisionFilterGroup, 129);
    EXPECT_EQ(body.body->getBroadphaseHandle()->m_collisionFilterMask, -65);
    // Built 0.535 above the pose its bone gives it.
    EXPECT_NEAR(heightAbove(body.body->getWorldTransform(), body.pose), 0.535f, 1e-4f);
    EXPECT_EQ(body.entity->getName(), "ragdoll");
    EXPECT_EQ(body.entity->getParentEntity(), hero);
  }
  // Once the animation has placed the skeleton again, the bodies sit over the character's
  // bones, not at the model's origin where the bind pose was measured.
  animationOf(hero)->update();
  frames(1);
  const btVector3 pelvis = ragdoll->getRagdollBody("Bip001").body->getWorldTransform().getOrigin();
  EXPECT_NEAR(pelvis.x(), 2.0f, 0.05f);
  EXPECT_NEAR(pelvis.y(), 1.035f, 0.1f);
  EXPECT_NEAR(pelvis.z(), -1.0f, 0.05f);

  // The character walks on; every substep puts each body 0.035 over its bone.
  hero->getTransform()->setPosition(Vector3(4, 0, -1));
  animationOf(hero)->update();
  frames(3);
  for (const auto& entry : ragdoll->getBodies()) {
    SCOPED_TRACE(entry.first);
    btTransform expected = ragdoll->getBonePose(entry.first);
    EXPECT_NEAR(heightAbove(entry.second.body->getWorldTransform(), expected), 0.035f, 1e-4f);
    EXPECT_NEAR(entry.second.body->getWorldTransform().getOrigin().x(), expected.getOrigin().x(), 1e-4f);
  }
  EXPECT_NEAR(ragdoll->getBonePose("Bip001").getOrigin().x(), 4.0f, 0.05f);
}

TEST_F(Ragdoll, JointsByTypeAndLinkedBodiesNeverCollide) {
  writeDescription("joints",
                   "<r>"
                   "<ragdollBone name='Bip001' pos='0 1 0' orientation='0 0 0 1' capsule_radius='0.1' capsule_height='0.1'>"
                   "<mappedAnimBone name='Bip001'/></ragdollBone>"
                   "<ragdollBone name='Bip001 Spine' pos='0 1.3 0' orientation='0 0 0 1' capsule_radius='0.1' "
                   "capsule_height='0.2'><mappedAnimBone name='Bip001 Spine'/></ragdollBone>"
                   "<ragdollBone name='Bip001 Head' pos='0 1.8 0' orientation='0 0 0 1' capsule_radius='0.1' "
                   "capsule_height='0'><mappedAnimBone name='Bip001 Head'/></ragdollBone>"
                   "<ragdollBone name='no bone' pos='0 1 0' capsule_radius='0.1' capsule_height='0.1'>"
                   "<mappedAnimBone name='Bip999'/></ragdollBone>"
                   "<ragdollBone name='no size'><mappedAnimBone name='Bip001 Pelvis'/></ragdollBone>"
                   "<joint name='a' type='hingeC' ragdollBoneA='Bip001' ragdollBoneB='Bip001 Spine' limit='0 1 0'/>"
                   "<joint name='b' type='hinge' ragdollBoneA='Bip001' ragdollBoneB='Bip001 Spine'/>"
                   "<joint name='c' type='HingeC' ragdollBoneA='Bip001 Spine' ragdollBoneB='Bip001 Head'/>"
                   "<joint name='d' ragdollBoneA='Bip001 Spine' ragdollBoneB='Bip001 Head' limit='0.5 0.4 0.3'/>"
                   "<joint name='e' ragdollBoneA='Bip001 Spine' ragdollBoneB='missing'/>"
                   "<joint name='f' ragdollBoneA='no bone' ragdollBoneB='Bip001'/>"
                   "</r>");
  Entity* hero = makeCharacter("hero", "hun", "joints", Vector3(0, 0, 0));
  RagdollComp* ragdoll = ragdollOf(hero);
  ragdoll->activate();
  // Bones without a skeleton bone or a capsule get no body; joints to them are skipped.
  EXPECT_EQ(ragdoll->getBodies().size(), 3u);
  struct Case {
    const char* joint;
    int type;
  } cases[] = {{"a", HINGE_CONSTRAINT_TYPE}, {"b", CONETWIST_CONSTRAINT_TYPE}, {"c", CONETWIST_CONSTRAINT_TYPE},
               {"d", CONETWIST_CONSTRAINT_TYPE}};
  ASSERT_EQ(ragdoll->getConstraints().size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joint);
    EXPECT_EQ(ragdoll->getConstraints().at(c.joint)->getConstraintType(), c.type);
  }
  auto* hinge = static_cast<btHingeConstraint*>(ragdoll->getConstraints().at("a"));
  EXPECT_FLOAT_EQ(hinge->getUpperLimit(), 1.0f);
  auto* cone = static_cast<btConeTwistConstraint*>(ragdoll->getConstraints().at("d"));
  EXPECT_FLOAT_EQ(cone->getSwingSpan1(), 0.5f);
  EXPECT_FLOAT_EQ(cone->getSwingSpan2(), 0.4f);
  EXPECT_FLOAT_EQ(cone->getTwistSpan(), 0.3f);
  EXPECT_EQ(manager.getWorld()->getNumConstraints(), 4);

  btRigidBody* pelvis = ragdoll->getRagdollBody("Bip001").body;
  btRigidBody* spine = ragdoll->getRagdollBody("Bip001 Spine").body;
  btRigidBody* head = ragdoll->getRagdollBody("Bip001 Head").body;
  EXPECT_FALSE(pelvis->checkCollideWith(spine));
  EXPECT_FALSE(spine->checkCollideWith(head));
  EXPECT_TRUE(pelvis->checkCollideWith(head));
  // An unknown name reads as an entry without a body.
  EXPECT_EQ(ragdoll->getRagdollBody("Bip001 L Calf").body, nullptr);
}

TEST_F(Ragdoll, APushedRagdollCollapsesAndComesToRestWithItsSkeleton) {
  Entity* hero = makeCharacter("hero", "hun", "hun", Vector3(0, 0, 0));
  RagdollComp* ragdoll = ragdollOf(hero);
  ragdoll->activate();
  animationOf(hero)->update();
  frames(2);
  ragdoll->activateRagdoll();
  for (const auto& entry : ragdoll->getBodies()) {
    EXPECT_FALSE(entry.second.body->isKinematicObject());
    EXPECT_TRUE(entry.second.body->hasContactResponse());
  }
  btRigidBody* pelvis = ragdoll->getRagdollBody("Bip001").body;
  btRigidBody* head = ragdoll->getRagdollBody("Bip001 Head").body;
  head->applyImpulse(btVector3(0, 0, 4), btVector3(0, -0.025f, 0));
  frames(240);
  EXPECT_LT(head->getWorldTransform().getOrigin().y(), 0.5f);
  EXPECT_LT(pelvis->getWorldTransform().getOrigin().y(), 0.5f);
  EXPECT_GT(pelvis->getWorldTransform().getOrigin().y(), -0.05f);  // on the floor, not through it
  EXPECT_LT(pelvis->getLinearVelocity().length2(), 0.01f);

  // The skeleton lies where the bodies lie.
  ModelWrapper* model = ragdoll->getModel();
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  for (const char* name : {"Bip001", "Bip001 Head", "Bip001 L Calf"}) {
    SCOPED_TRACE(name);
    RagdollBody& body = ragdoll->getRagdollBody(name);
    const CalVector& bone = skeleton.getBone(body.mappedBones[0].boneId)->getTranslationAbsolute();
    const btTransform& t = body.body->getWorldTransform();
    const BoneOffset& offset = body.mappedBones[0].offset;
    const btVector3 expected = t.getOrigin() + quatRotate(t.getRotation() * offset.rotation, offset.position);
    EXPECT_NEAR((btVector3(bone.x, bone.y, bone.z) - expected).length(), 0.0f, 0.02f);
  }
  // The hand, which no body drives, hangs below its forearm.
  const int forearm = model->getBoneId("Bip001 L Forearm");
  const int hand = model->getBoneId("Bip001 L Hand");
  const CalVector gap = skeleton.getBone(hand)->getTranslationAbsolute() - skeleton.getBone(forearm)->getTranslationAbsolute();
  EXPECT_NEAR(gap.length(), 0.25f, 1e-3f);

  // Handed back to the animation, the bodies follow the bones again.
  ragdoll->deactivateRagdoll();
  EXPECT_EQ(skeleton.getModelSpaceCount(), 0);
  EXPECT_TRUE(pelvis->isKinematicObject());
}

TEST_F(Ragdoll, LeavesTheWorldWithItsEntity) {
  const int floorOnly = manager.getWorld()->getNumCollisionObjects();
  auto* fallen = makeCharacter("fallen", "hun", "hun", Vector3(0, 0, 0));
  auto* removed = makeCharacter("removed", "enemy", "guardian", Vector3(3, 0, 0));
  for (Entity* e : {fallen, removed}) {
    ragdollOf(e)->activate();
    ragdollOf(e)->activateRagdoll();
  }
  frames(10);
  EXPECT_EQ(WorldPeek::actionCount(manager.getWorld()), 2);

  // Marked for removal: out of the world at once, though the entity lives a frame more.
  removed->markForRemoval();
  EXPECT_EQ(WorldPeek::actionCount(manager.getWorld()), 1);
  EXPECT_EQ(manager.getWorld()->getNumConstraints(), 10);
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), floorOnly + 11);
  frames(5);
  // Destroyed while active: nothing is left for the world to call.
  entities.erase(entities.begin() + 1);  // "fallen"
  EXPECT_EQ(WorldPeek::actionCount(manager.getWorld()), 0);
  EXPECT_EQ(manager.getWorld()->getNumConstraints(), 0);
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), floorOnly);
  EXPECT_TRUE(manager.getSyncList().size() <= 1u);
  frames(5);
  entities.clear();

  // After a level unload the world deleted the bodies: the component only frees its bone entities.
  auto* late = makeCharacter("late", "hun", "hun", Vector3(0, 0, 0));
  ragdollOf(late)->activate();
  manager.clear();
  entities.clear();
  manager.init();
}

}  // namespace
