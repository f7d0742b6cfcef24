/*
 * Tests BoneLookAtController on a three-bone spine that stands straight up along y. Controllers
 * are appended to a list for a named bone with a weight, a target and an origin point. Each run()
 * call then turns the bones on top of the current pose, with a blend that starts small and grows
 * over many calls until it reaches full strength. Directions with no defined turn, and bone names
 * that are not found, leave the pose untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <cal3d/cal3d.h>

#include "game/animation/BoneLookAtController.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"

namespace {

// Converts degrees to radians.
constexpr float kDeg = 3.14159265f / 180.0f;

// Spine1 sits at the origin, and Spine2 and Neck are each 0.2 above their parent. One update at
// time zero computes the absolute transforms before any look-at runs.
struct Spine
{
    CoreModelWrapper core{"spine"};
    ModelWrapper* model = nullptr;
    Spine()
    {
        CoreModelBuilder build(core);
        const int s1 = build.addBone("Bip001 Spine1", -1, CalVector(0, 0, 0));
        const int s2 = build.addBone("Bip001 Spine2", s1, CalVector(0, 0.2f, 0));
        build.addBone("Bip001 Neck", s2, CalVector(0, 0.2f, 0));
        build.finishSkeleton();
        model = new ModelWrapper(&core);
        model->update(0.0f);
    }
    ~Spine() { delete model; }
    // Returns the rotation angle of the bone's relative rotation quaternion. Using |w| folds q and
    // -q together, so the result is the shorter angle, from 0 to π.
    float turnOf(const char* bone) const
    {
        const CalQuaternion& r = model->getSkeleton()->getBone(model->getBoneId(bone))->getRotation();
        const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        return 2.0f * std::atan2(v, std::fabs(r.w));
    }
};

TEST(BoneLookAt, TurnFadesInToTheWeightedAngle)
{
    struct Case { const char* what; CalVector target; float weight; float fullAngle; };
    const Case cases[] = {
        {"to the side", CalVector(1, 0, 0), 0.3f, 90.0f * kDeg},
        {"almost behind", CalVector(0.001f, -1, 0), 0.6f, 180.0f * kDeg},
    };
    for (const Case& c : cases) {
        Spine rig;
        std::vector<BoneLookAtController> list;
        // Target and origin are passed as points: a target to the side needs a 90° turn, and one
        // almost straight behind needs close to 180°.
        ASSERT_TRUE(BoneLookAtController::append(list, "Bip001 Spine1", c.weight, rig.model, c.target, CalVector(0, 2, 0)));
        BoneLookAtController::run(list);
        // The first run applies only a 0.001 share of the blend. For example, with weight 0.3 the
        // turn is 0.001 × 0.3 × 90° in radians.
        EXPECT_NEAR(rig.turnOf("Bip001 Spine1"), 0.001f * c.weight * c.fullAngle, 1e-4f) << c.what;
        for (int i = 1; i < 1000; ++i) {
            rig.model->update(0.0f); // the animation pose comes back every frame
            BoneLookAtController::run(list);
        }
        // After 1000 runs the blend has reached 1, so the turn is weight × full angle, which is
        // 27° for the side case.
        EXPECT_FLOAT_EQ(list[0].getBlend(), 1.0f);
        EXPECT_NEAR(rig.turnOf("Bip001 Spine1"), c.weight * c.fullAngle, 1e-2f) << c.what;
        // The child moved with it.
        const CalVector neck = rig.model->getSkeleton()->getBone(rig.model->getBoneId("Bip001 Neck"))->getTranslationAbsolute();
        // Spine1 turns about its own origin, so the neck keeps its 0.4 distance while moving off
        // the y axis.
        EXPECT_NEAR(neck.length(), 0.4f, 1e-4f) << c.what;
        EXPECT_GT(std::fabs(neck.x), 0.01f) << c.what;
    }
}

TEST(BoneLookAt, UndefinedDirectionsAndUnknownBonesLeaveThePoseAlone)
{
    Spine rig;
    std::vector<BoneLookAtController> list;
    // An unknown bone makes append return false and adds nothing to the list.
    EXPECT_FALSE(BoneLookAtController::append(list, "Bip001 Tail", 1.0f, rig.model, CalVector(1, 0, 0), CalVector(0, 1, 0)));
    EXPECT_TRUE(list.empty());
    // A target straight ahead, one straight behind, and one on the bone itself give no usable
    // turn. After ten runs every rotation must still be free of NaN and have a zero angle.
    BoneLookAtController::append(list, "Bip001 Spine2", 1.0f, rig.model, CalVector(0, 5, 0), CalVector(0, 1, 0)); // straight ahead
    BoneLookAtController::append(list, "Bip001 Neck", 1.0f, rig.model, CalVector(0, -5, 0), CalVector(0, 1, 0));  // straight behind
    BoneLookAtController::append(list, "Bip001 Spine1", 1.0f, rig.model, CalVector(0, 0, 0), CalVector(0, 1, 0));  // on the bone
    for (int i = 0; i < 10; ++i)
        BoneLookAtController::run(list);
    for (const char* bone : {"Bip001 Spine1", "Bip001 Spine2", "Bip001 Neck"}) {
        const CalQuaternion& r = rig.model->getSkeleton()->getBone(rig.model->getBoneId(bone))->getRotation();
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.w)) << bone;
        EXPECT_NEAR(rig.turnOf(bone), 0.0f, 1e-5f) << bone;
    }
}

} // namespace
