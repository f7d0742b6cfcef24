// The generated characters in data/animation/ (tools/chargen, made by the build):
// every name the game uses is there, they load the way the game loads them, and
// their skins hold together in every pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// Which side of the body a bone belongs to: -1 right, +1 left, 0 the middle.
int sideOf(const std::string& bone)
{
    if (bone.find(" L ") != std::string::npos)
        return 1;
    return bone.find(" R ") != std::string::npos ? -1 : 0;
}

class GeneratedSkins : public SampleCharacters
{
};

// Every vertex is weighted in full to bones of its own side, and every triangle faces
// outward (its winding agrees with its normals: drawn with back faces culled, a face
// wound the other way leaves a hole) in the bind pose and at the middle of every
// animation, arms spread or not, once skinned the way the shader does.
TEST_P(GeneratedSkins, WeightsStayOnTheirSideAndEveryFaceFacesOutInEveryPose)
{
    const std::string model = GetParam();
    const std::string folder = "data/animation/" + model + "/";
    CalCoreModel core(model);
    ASSERT_TRUE(core.loadCoreSkeleton(folder + model + ".csf"));
    const int meshId = core.loadCoreMesh(folder + model + ".cmf");
    ASSERT_GE(meshId, 0);
    std::vector<std::string> animations;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".caf")
            animations.push_back(entry.path().stem().string());
    std::sort(animations.begin(), animations.end());
    ASSERT_FALSE(animations.empty());
    for (const std::string& name : animations)
        ASSERT_GE(core.loadCoreAnimation(folder + name + ".caf", name), 0) << name;

    CalCoreSkeleton* skeleton = core.getCoreSkeleton();
    CalCoreSubmesh* coreSub = core.getCoreMesh(meshId)->getCoreSubmesh(0);
    ASSERT_NE(coreSub, nullptr);
    const auto& vertices = coreSub->getVectorVertex();
    for (size_t v = 0; v < vertices.size(); ++v) {
        float sum = 0.0f;
        int side = 0;
        for (const CalCoreSubmesh::Influence& in : vertices[v].vectorInfluence) {
            sum += in.weight;
            const int bone = sideOf(skeleton->getCoreBone(in.boneId)->getName());
            EXPECT_TRUE(side == 0 || bone == 0 || bone == side)
                << "vertex " << v << " mixes both sides, with " << skeleton->getCoreBone(in.boneId)->getName();
            side = side != 0 ? side : bone;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << "vertex " << v;
    }

    const auto& faces = coreSub->getVectorFace();
    std::vector<float> positions(vertices.size() * 3), normals(vertices.size() * 3);
    // The pose of animation name at its middle (an empty name: the bind pose).
    auto check = [&](const std::string& name) {
        CalModel posed(&core);
        ASSERT_TRUE(posed.attachMesh(meshId));
        if (!name.empty()) {
            const int id = core.getCoreAnimationId(name);
            posed.getMixer()->blendCycle(id, 1.0f, 0.0f);
            posed.update(core.getCoreAnimation(id)->getDuration() * 0.5f);
        } else {
            posed.update(0.0f);
        }
        CalSubmesh* sub = posed.getMesh(meshId)->getSubmesh(0);
        posed.getPhysique()->calculateVertices(sub, positions.data());
        posed.getPhysique()->calculateNormals(sub, normals.data());
        int inward = 0;
        for (const CalCoreSubmesh::Face& f : faces) {
            CalVector p[3], n;
            for (int c = 0; c < 3; ++c) {
                const float* q = &positions[f.vertexId[c] * 3];
                p[c] = CalVector(q[0], q[1], q[2]);
                const float* m = &normals[f.vertexId[c] * 3];
                n += CalVector(m[0], m[1], m[2]);
            }
            if (((p[1] - p[0]) % (p[2] - p[0])) * n <= 0.0f)
                ++inward;
        }
        EXPECT_EQ(inward, 0) << (name.empty() ? "bind pose" : name) << ": faces wound against their normals, of "
                             << faces.size();
    };
    check("");
    for (const std::string& name : animations)
        check(name);
}

INSTANTIATE_TEST_SUITE_P(AllCharacters, GeneratedSkins, ::testing::Values("hun", "po", "enemy"));

} // namespace
