// Between ragdoll bodies and skeleton bones: the offsets measured in the bind
// pose, the two conversions, the heading of a body, and the recovery blend.
#include <gtest/gtest.h>

#include <cmath>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/SkeletonWrapper.h"
#include "game/core/GameTimer.h"
#include "game/physics/RagdollBody.h"
#include "game/physics/RecoverPoseBlender.h"

namespace {

// pelvis -> spine (turned) -> head, and an animation "rise" that lifts the pelvis and bends the spine.
struct Rig {
  CoreModelWrapper core{"rig"};
  // Bone and animation ids, filled in by the constructor; -1 until then.
  int pelvis = -1, spine = -1, head = -1, rise = -1;
  // Owned by the rig and deleted in its destructor.
  ModelWrapper* model = nullptr;

  // Both rotations are unit quaternions (0.04 + 0.96 = 1 and 0.09 + 0.01 + 0.9 = 1). Each track's
  // two keys are equal, so "rise" holds one pose for its whole second: the pelvis at y 2 instead
  // of 1, and the spine bent.
  Rig() {
    CoreModelBuilder build(core);
    pelvis = build.addBone("pelvis", -1, CalVector(0, 1, 0));
    spine = build.addBone("spine", pelvis, CalVector(0, 0.3f, 0.1f), CalQuaternion(0.2f, 0, 0, 0.9797959f));
    head = build.addBone("head", spine, CalVector(0, 0.5f, 0));
    // The skeleton is closed before any animation is added; the keys use the bone ids it returned.
    build.finishSkeleton();
    rise = build.addAnimation("rise", 1.0f);
    const CalQuaternion bend(0.3f, 0.1f, 0, 0.9486833f);
    for (float t : {0.0f, 1.0f}) {
      build.addKey(rise, pelvis, t, CalVector(0, 2, 0), CalQuaternion(0, 0, 0, 1));
      build.addKey(rise, spine, t, CalVector(0, 0.3f, 0.1f), bend);
    }
    model = new ModelWrapper(&core);
    bindPose();
  }
  ~Rig() { delete model; }
  SkeletonWrapper& skeleton() { return model->getSkeletonWrapper(); }
  CalBone* bone(int id) { return skeleton().getBone(id); }
  // Clears any blended state and recomputes the absolute transforms, so with no animation applied
  // the bones stand where addBone put them.
  void bindPose() {
    skeleton().clearState();
    skeleton().lockState();
    skeleton().calculateState();
  }
};

// Rotations are compared through |dot|, so q and -q, which are the same turn, both pass.
void expectPose(const btTransform& a, const btTransform& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.getOrigin().distance(b.getOrigin()), 0.0f, tolerance);
  EXPECT_NEAR(std::fabs(a.getRotation().dot(b.getRotation())), 1.0f, tolerance);
}

btTransform pose(float ax, float ay, float az, float angle, float x, float y, float z) {
  return btTransform(btQuaternion(btVector3(ax, ay, az).normalized(), angle), btVector3(x, y, z));
}

// With the skeleton in its bind pose, the rest pose turned back by the inverse of ragdollR180(),
// in both rotation and origin, is what the body reads from the skeleton and what it stores as its
// own pose.
TEST(RagdollMapping, InTheBindPoseABodySitsAtItsDescriptionPoseTurnedBack) {
  Rig rig;
  const btQuaternion r180 = ragdollR180();
  for (const btTransform& rest : {pose(0, 0, 1, 1.5707963f, 0.3f, 1.4f, -0.2f), pose(1, 1, 0, 0.4f, -1, 0, 2)}) {
    RagdollBody body;
    body.setRestPose(rest, "Bip001 Spine");
    EXPECT_TRUE(body.hasRestPose);
    body.addMappedBone(rig.skeleton(), rig.spine, 1.0f, r180);
    const btTransform back(r180.inverse() * rest.getRotation(), quatRotate(r180.inverse(), rest.getOrigin()));
    expectPose(body.poseFromSkeleton(1.0f), back);
    expectPose(body.getPose(), back);
  }
}

// addMappedBone and poseFromSkeleton take 2.0 while syncBones takes 0.5. With that pairing, a body
// pose written to the bone and read back comes out unchanged for each of the four poses, including
// the identity and a turn of -3 rad.
TEST(RagdollMapping, BodyToBoneAndBackIsTheSamePose) {
  Rig rig;
  RagdollBody body;
  body.setRestPose(pose(0, 0, 1, 1.5707963f, 0.2f, 1.3f, 0.1f), "spine");
  body.addMappedBone(rig.skeleton(), rig.spine, 2.0f, ragdollR180());
  const btTransform poses[] = {pose(0, 1, 0, 0.0f, 0, 0, 0), pose(1, 0, 0, 1.2f, 3, 1, -2),
                               pose(0.3f, -1, 0.5f, 2.9f, -4, 0.2f, 7), pose(0, 0, 1, -3.0f, 0.5f, 9, 0.5f)};
  for (const btTransform& p : poses) {
    body.setPose(p);
    body.syncBones(0.5f);
    // Writing the body marks the spine as set in model space.
    EXPECT_TRUE(rig.skeleton().isModelSpace(rig.spine));
    expectPose(body.poseFromSkeleton(2.0f), p);
    // The bone's children followed it.
    CalVector head(0, 0.5f, 0);
    head *= rig.bone(rig.spine)->getRotationAbsolute();
    head += rig.bone(rig.spine)->getTranslationAbsolute();
    const CalVector& actual = rig.bone(rig.head)->getTranslationAbsolute();
    EXPECT_NEAR((actual - head).length(), 0.0f, 1e-4f);
  }
}

// A pure x turn becomes the identity, y and -y turns pass unchanged, and a turn about a tilted
// axis keeps its angle about y. The |dot| comparison lets either sign pass.
TEST(RagdollMapping, YawOnlyKeepsTheTurnAboutY) {
  struct Case {
    const char* what;
    btQuaternion in;
    btQuaternion out;
  } cases[] = {
      {"about x", btQuaternion(btVector3(1, 0, 0), 0.8f), btQuaternion::getIdentity()},
      {"about y", btQuaternion(btVector3(0, 1, 0), 1.0f), btQuaternion(btVector3(0, 1, 0), 1.0f)},
      {"about -y", btQuaternion(btVector3(0, -1, 0), 0.7f), btQuaternion(btVector3(0, -1, 0), 0.7f)},
      {"identity", btQuaternion::getIdentity(), btQuaternion::getIdentity()},
      {"tilted", btQuaternion(btVector3(1, 1, 0).normalized(), 0.6f), btQuaternion(btVector3(0, 1, 0), 0.6f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const btQuaternion q = yawOnly(c.in);
    EXPECT_NEAR(std::fabs(q.dot(c.out)), 1.0f, 1e-5f);
  }
}

TEST(RagdollMapping, TheFirstCaptureStaysAndTheBlendEndsAfterItsDuration) {
  Rig rig;
  AnimationMixer* mixer = rig.model->getMixer();
  mixer->setRootTransform(CalVector(5, 0, 5), CalQuaternion(0, 0, 0, 1));
  mixer->blendCycle(rig.rise, 1.0f, 0.0f);
  rig.model->update(0.0f);
  RecoverPoseBlender blender;
  blender.capture(rig.model);
  // Captured at the origin; the placement is restored afterwards.
  EXPECT_NEAR(blender.getPose().translations.at(rig.pelvis).y, 2.0f, 1e-5f);
  EXPECT_NEAR(blender.getPose().translations.at(rig.pelvis).x, 0.0f, 1e-5f);
  CalVector root;
  CalQuaternion rootRotation;
  mixer->getRootTransform(root, rootRotation);
  EXPECT_EQ(root.x, 5.0f);

  mixer->clearCycle(rig.rise, 0.0f);
  rig.model->update(0.0f);
  // The second capture keeps the first pose: with the cycle cleared the pelvis would sit at its
  // bind height of 1, yet the pose still says 2.
  blender.capture(rig.model);
  EXPECT_NEAR(blender.getPose().translations.at(rig.pelvis).y, 2.0f, 1e-5f);

  // The ragdoll pose: the pelvis lies at (3, 0.2, 0).
  rig.skeleton().setModelSpace(rig.pelvis, true);
  rig.skeleton().setTranslation(rig.pelvis, CalVector(3, 0.2f, 0));
  rig.skeleton().calculateState();
  blender.begin();
  // Worked target: the captured pelvis (0, 2, 0), turned 1 rad about y, stays at (0, 2, 0), and
  // moved to the root (3, 0, 0) it becomes (3, 2, 0), the point the loop measures against.
  blender.setRoot(btVector3(3, 0, 0), btQuaternion(btVector3(0, 1, 0), 1.0f));
  EXPECT_TRUE(blender.isBlending());
  // A fixed 0.05 s per tick, which step reads from the game timer.
  GameTimer::get().delta = 0.05f;
  float lastDistance = 1e9f;
  int ticks = 0;
  // The pelvis must get strictly closer to the target on every tick; the tick cap stops an endless
  // loop.
  while (blender.step()) {
    ++ticks;
    const CalVector& p = rig.bone(rig.pelvis)->getTranslationAbsolute();
    const float distance = (p - CalVector(3, 2, 0)).length();
    EXPECT_LT(distance, lastDistance);
    lastDistance = distance;
    ASSERT_LT(ticks, 10);
  }
  EXPECT_EQ(ticks, 3);  // 0.05, 0.10, 0.15 blend; 0.20 ends it
  EXPECT_FALSE(blender.isBlending());
  // Once the blend ends, no bone is left in model space.
  EXPECT_EQ(rig.skeleton().getModelSpaceCount(), 0);
  // The last blending tick went all the way: the pose is the target.
  EXPECT_NEAR(lastDistance, 0.0f, 1e-4f);
}

}  // namespace
