// The model-space mark that the skeleton wrapper adds to Cal3D bones: a marked
// bone takes its own pose as its absolute pose, its children follow it, and
// unmarked bones compose with their parents exactly as Cal3D does.
#include <gtest/gtest.h>

#include <cmath>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/SkeletonWrapper.h"

namespace {

// root -> arm -> hand, plus a second branch root -> leg; the arm turns a quarter about Z.
struct Rig {
    CoreModelWrapper core{"rig"};
    int root = -1, arm = -1, hand = -1, leg = -1;
    ModelWrapper* model = nullptr;

    Rig()
    {
        CoreModelBuilder build(core);
        root = build.addBone("root", -1, CalVector(0, 1, 0));
        arm = build.addBone("arm", root, CalVector(1, 0, 0), CalQuaternion(0, 0, 0.70710678f, 0.70710678f));
        hand = build.addBone("hand", arm, CalVector(0.5f, 0, 0));
        leg = build.addBone("leg", root, CalVector(0, -1, 0));
        build.finishSkeleton();
        model = new ModelWrapper(&core);
    }
    ~Rig() { delete model; }
    SkeletonWrapper& skeleton() { return model->getSkeletonWrapper(); }
    CalBone* bone(int id) { return skeleton().getBone(id); }
    void bindPose()
    {
        skeleton().clearState();
        skeleton().lockState();
        skeleton().calculateState();
    }
};

void expectNear(const CalVector& a, const CalVector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

void expectSameRotation(const CalQuaternion& a, const CalQuaternion& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(SkeletonWrapper, MarkedBonesTakeTheirOwnPoseAndCarryTheirChildren)
{
    Rig rig;
    rig.bindPose();
    const CalVector handBind = rig.bone(rig.hand)->getTranslationAbsolute();
    const CalVector legBind = rig.bone(rig.leg)->getTranslationAbsolute();
    SkeletonWrapper& s = rig.skeleton();

    // The arm placed in model space while its parent moves far away.
    const CalQuaternion turn(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    s.setModelSpace(rig.arm, true);
    s.setTranslation(rig.arm, CalVector(3, 4, 5));
    s.setRotation(rig.arm, turn);
    s.setTranslation(rig.root, CalVector(10, 0, 0));
    s.lockState();
    s.calculateState();

    expectNear(rig.bone(rig.arm)->getTranslationAbsolute(), CalVector(3, 4, 5));
    expectSameRotation(rig.bone(rig.arm)->getRotationAbsolute(), turn);
    // The hand keeps its core offset below the marked arm.
    CalVector hand(0.5f, 0, 0);
    hand *= turn;
    hand += CalVector(3, 4, 5);
    expectNear(rig.bone(rig.hand)->getTranslationAbsolute(), hand);
    // The unmarked leg follows its moved parent as in Cal3D.
    expectNear(rig.bone(rig.leg)->getTranslationAbsolute(), CalVector(10, -1, 0));

    // Cleared, the arm composes with its parent again: back to the core pose below the moved root.
    s.clearModelSpace();
    EXPECT_EQ(s.getModelSpaceCount(), 0);
    rig.bindPose();
    expectNear(rig.bone(rig.hand)->getTranslationAbsolute(), handBind);
    expectNear(rig.bone(rig.leg)->getTranslationAbsolute(), legBind);
}

TEST(SkeletonWrapper, OneBoneRecalculatesItsSubtreeOnly)
{
    Rig rig;
    rig.bindPose();
    SkeletonWrapper& s = rig.skeleton();
    const CalVector legBefore = rig.bone(rig.leg)->getTranslationAbsolute();
    s.setModelSpace(rig.hand, true);
    s.setTranslation(rig.hand, CalVector(-2, 0, 7));
    s.setModelSpace(rig.arm, true);
    s.setTranslation(rig.arm, CalVector(5, 5, 5));
    s.calculateBoneState(rig.arm);
    expectNear(rig.bone(rig.arm)->getTranslationAbsolute(), CalVector(5, 5, 5));
    expectNear(rig.bone(rig.hand)->getTranslationAbsolute(), CalVector(-2, 0, 7));
    expectNear(rig.bone(rig.leg)->getTranslationAbsolute(), legBefore);
}

TEST(SkeletonWrapper, TheMixerHonoursTheMark)
{
    Rig rig;
    SkeletonWrapper& s = rig.skeleton();
    rig.model->getMixer()->setRootTransform(CalVector(0, 0, 20), CalQuaternion(0, 0, 0, 1));
    s.setModelSpace(rig.arm, true);
    s.setTranslation(rig.arm, CalVector(1, 2, 3));
    rig.model->update(0.0f);
    expectNear(rig.bone(rig.arm)->getTranslationAbsolute(), CalVector(1, 2, 3));
    expectNear(rig.bone(rig.leg)->getTranslationAbsolute(), CalVector(0, 0, 20));
    // A newly marked bone stays where it is until it is set.
    s.setModelSpace(rig.leg, true);
    rig.model->getMixer()->setRootTransform(CalVector(0, 0, -20), CalQuaternion(0, 0, 0, 1));
    rig.model->update(0.0f);
    expectNear(rig.bone(rig.leg)->getTranslationAbsolute(), CalVector(0, 0, 20));
    expectNear(rig.bone(rig.root)->getTranslationAbsolute(), CalVector(0, 1, -20));
}

} // namespace
