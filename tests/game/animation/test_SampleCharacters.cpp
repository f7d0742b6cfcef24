// The generated characters in data/animation/ (tools/chargen, made by the build):
// every name the game uses is there, and they load the way the game loads them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/GameTimer.h"

namespace {

const char* kBones[] = {
    "Bip001", "Bip001 Pelvis", "Bip001 Spine", "Bip001 Spine1", "Bip001 Spine2", "Bip001 Neck",
    "Bip001 Head", "Bip001 L Clavicle", "Bip001 R Clavicle", "Bip001 L UpperArm", "Bip001 R UpperArm",
    "Bip001 L Forearm", "Bip001 R Forearm", "Bip001 L Hand", "Bip001 R Hand", "Bip001 L Thigh",
    "Bip001 R Thigh", "Bip001 L Calf", "Bip001 R Calf", "Bip001 L Foot", "Bip001 R Foot",
};

const char* kAnimations[] = {
    "idle", "idleWar", "run", "jump", "jumpAscend", "jumpAscend2", "jumpDescend", "landing", "idleAirjet",
    "backToIdle", "lowFrontImpact", "lowBackImpact", "highFrontImpact", "highBackImpact", "dash", "charge",
    "chargeLoop", "smash", "recharge", "rechargeLoop",
};

class SampleCharacters : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::string model = GetParam();
        if (!std::ifstream("data/animation/" + model + "/" + model + ".csf").good())
            GTEST_SKIP() << "data/animation/" << model << " not generated (build the chargen_data target)";
        // The game's loading mode: Z-up files turned Y up.
        CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
        GameTimer::get().delta = 0.1f;
    }
    void TearDown() override
    {
        CalLoader::setLoadingMode(0);
        AnimationManager::get().clear();
    }
};

TEST_P(SampleCharacters, LoadStandUpAndPlayEveryNamedAnimation)
{
    const std::string model = GetParam();
    AnimationComp anim;
    anim.createCoreModel(model);
    anim.loadAnimationParams(model);
    EXPECT_TRUE(anim.createModel()); // converts the .cmf on the first run
    ASSERT_NE(anim.getModel(), nullptr);
    EXPECT_EQ(anim.getCurrentCycleId(), anim.getAnimationId("idle"));
    for (const char* bone : kBones)
        EXPECT_GE(anim.getModel()->getBoneId(bone), 0) << bone;
    for (const char* name : kAnimations)
        EXPECT_GE(anim.getAnimationId(name), 0) << name;
    if (model == "po") {
        EXPECT_GE(anim.getAnimationId("glide"), 0);
        EXPECT_GE(anim.getAnimationId("revealingTheHidden"), 0);
    }

    anim.update();
    anim.update();
    const Vector3 head = anim.getBonePosition("Bip001 Head");
    const Vector3 foot = anim.getBonePosition("Bip001 L Foot");
    EXPECT_GT(head.y, 1.4f);
    EXPECT_LT(foot.y, 0.3f);
    EXPECT_NEAR(head.x, 0.0f, 0.2f);

    // The dash carries its root motion in its track: the pose stays over the body.
    anim.playAction("dash");
    for (int i = 0; i < 4; ++i)
        anim.update();
    EXPECT_NEAR(anim.getBonePosition("Bip001").z, 0.0f, 0.05f);
    EXPECT_TRUE(anim.isActionRunning("dash"));
}

INSTANTIATE_TEST_SUITE_P(Players, SampleCharacters, ::testing::Values("hun", "po"));

} // namespace
