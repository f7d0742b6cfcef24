/*
 * Drives the game's AnimationMixer on a small rig, covering cycle and action weight ramps, the
 * list of started animation ids and the front id derived from it, time factor and common time,
 * loop closing, root transforms with a root offset, and error reporting. MixerRig supplies the
 * core model, the model, the mixer, bone access and the animation ids used here. Animation a lasts
 * 1 s and c2 lasts 2 s, going by the durations these tests expect. Each step calls updateAnimation
 * with a time delta, and weights and states change only on that call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/animation/MixerRig.h"

namespace {

// Tolerance for float weights and times that build up over several updates.
constexpr float kEps = 1e-4f;

TEST(AnimationMixer, CycleFadesInAndOutOverItsDelays)
{
    MixerRig rig;
    ASSERT_TRUE(rig.mixer->blendCycle(rig.a, 1.0f, 0.5f));
    const float fadeIn[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float expected : fadeIn) {
        rig.mixer->updateAnimation(0.1f);
        EXPECT_NEAR(rig.cycle(0)->getWeight(), expected, kEps);
    }
    // A clear with a 0.2 s fade halves the weight after 0.1 s and moves the cycle to the async
    // state. After the second step the cycle is gone, and with nothing live the front id is -1.
    ASSERT_TRUE(rig.mixer->clearCycle(rig.a, 0.2f));
    rig.mixer->updateAnimation(0.1f);
    EXPECT_NEAR(rig.cycle(0)->getWeight(), 0.5f, kEps);
    EXPECT_EQ(rig.cycle(0)->getState(), CalAnimation::STATE_ASYNC);
    rig.mixer->updateAnimation(0.1f);
    EXPECT_TRUE(rig.mixer->getCycles().empty());
    EXPECT_EQ(rig.mixer->getFrontId(), -1);
}

// Each blend with a non-zero weight on an animation that is not playing creates a new cycle
// instance and adds one started entry. A zero-weight blend fades the current instance out instead
// of reviving it.
TEST(AnimationMixer, ZeroWeightBlendFreesTheSlotButKeepsTheFadingCycle)
{
    MixerRig rig;
    EXPECT_TRUE(rig.mixer->blendCycle(rig.b, 0.0f, 0.3f)); // not playing: nothing made
    EXPECT_TRUE(rig.mixer->getCycles().empty());
    EXPECT_TRUE(rig.mixer->getStartedIds().empty());

    rig.mixer->blendCycle(rig.b, 1.0f, 0.0f);
    rig.mixer->updateAnimation(0.1f);
    EXPECT_TRUE(rig.mixer->blendCycle(rig.b, 0.0f, 0.3f));
    EXPECT_TRUE(rig.mixer->blendCycle(rig.b, 1.0f, 0.3f));
    ASSERT_EQ(rig.mixer->getCycles().size(), 2u);
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.b, rig.b}));
    EXPECT_TRUE(rig.mixer->hasCycleNamed("b"));
    EXPECT_FALSE(rig.mixer->hasCycleNamed("a"));

    // The fading instance ends and gives back one entry; the new one stays.
    for (int i = 0; i < 4; ++i)
        rig.mixer->updateAnimation(0.1f);
    EXPECT_EQ(rig.mixer->getCycles().size(), 1u);
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.b}));
}

TEST(AnimationMixer, ActionWeightFollowsFadeInSteadyAndFadeOut)
{
    MixerRig rig;
    ASSERT_TRUE(rig.mixer->executeAction(rig.a, 0.2f, 0.3f, 1.0f, false));
    struct Step { float time; float weight; };
    // Action a runs 1 s with a 0.2 s fade-in and a 0.3 s fade-out. The weight is t/0.2 while
    // rising and (1 - t)/0.3 while falling, so 0.8 gives 0.2/0.3 = 2/3 and 0.7 is exactly 1.
    const Step steps[] = {{0.1f, 0.5f}, {0.2f, 1.0f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {0.8f, 2.0f / 3.0f}, {0.9f, 1.0f / 3.0f}};
    float now = 0.0f;
    for (const Step& s : steps) {
        rig.mixer->updateAnimation(s.time - now);
        now = s.time;
        ASSERT_EQ(rig.mixer->getActions().size(), 1u) << "at " << s.time;
        EXPECT_NEAR(rig.mixer->getActions().front()->getWeight(), s.weight, kEps) << "at " << s.time;
        EXPECT_NEAR(rig.mixer->getActions().front()->getTime(), s.time, kEps);
    }
    rig.mixer->updateAnimation(0.1f); // reaches the end
    EXPECT_FALSE(rig.mixer->hasActions());
    EXPECT_TRUE(rig.mixer->getStartedIds().empty());
}

// An action keeps the time factor in force when it starts, so 0.25 s at factor 2 advances it to
// 0.5 even though the factor is reset first.
TEST(AnimationMixer, ActionsTakeTheTimeFactorSetBeforeTheyStart)
{
    MixerRig rig;
    rig.mixer->setTimeFactor(2.0f);
    rig.mixer->executeAction(rig.a, 0.0f, 0.0f);
    rig.mixer->setTimeFactor(1.0f);
    rig.mixer->updateAnimation(0.25f);
    EXPECT_NEAR(rig.mixer->getActions().front()->getTime(), 0.5f, kEps);
}

TEST(AnimationMixer, RemoveActionNowDropsFirstDelayedFadesAll)
{
    MixerRig rig;
    rig.mixer->executeAction(rig.a, 0.0f, 0.0f);
    rig.mixer->executeAction(rig.a, 0.0f, 0.0f);
    rig.mixer->executeAction(rig.b, 0.0f, 0.0f);
    // With no delay only the first running instance of a is removed, and the call returns true.
    EXPECT_TRUE(rig.mixer->removeAction(rig.a, 0.0f));
    EXPECT_EQ(rig.mixer->getActions().size(), 2u);
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.a, rig.b}));

    rig.mixer->executeAction(rig.a, 0.0f, 0.0f);
    // With a delay the call returns false. Every instance of a fades, and their started entries
    // are dropped at once, leaving only b.
    EXPECT_FALSE(rig.mixer->removeAction(rig.a, 0.3f));
    EXPECT_EQ(rig.mixer->getActions().size(), 3u); // both a still fading
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.b}));
    rig.mixer->updateAnimation(0.15f);
    // 0.15 s into the 0.3 s fade-out the weight is 0.5. After another 0.2 s the fade has ended and
    // both instances are gone.
    EXPECT_NEAR(rig.mixer->findAction(rig.a)->getWeight(), 0.5f, kEps);
    rig.mixer->updateAnimation(0.2f);
    EXPECT_FALSE(rig.mixer->isActionRunning(rig.a));
    EXPECT_TRUE(rig.mixer->isActionRunning(rig.b));
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.b}));
}

TEST(AnimationMixer, FadedActionGivesBackItsStartedEntryOnlyOnce)
{
    // A cycle and an action of the same animation: removing the action with a fade
    // must leave the cycle's entry in place after the fade ends.
    MixerRig rig;
    rig.mixer->blendCycle(rig.a, 1.0f, 0.0f);
    rig.mixer->executeAction(rig.a, 0.0f, 0.0f);
    rig.mixer->executeAction(rig.b, 0.0f, 0.0f);
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.a, rig.a, rig.b}));
    // Removing with a fade drops the started entries of both actions at once. The cycle's entry
    // for a stays.
    rig.mixer->removeAllActions(0.2f);
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.a}));
    for (int i = 0; i < 3; ++i)
        rig.mixer->updateAnimation(0.1f);
    EXPECT_FALSE(rig.mixer->hasActions());
    EXPECT_EQ(rig.mixer->getStartedIds(), (std::vector<int>{rig.a}));
    EXPECT_EQ(rig.mixer->getFrontId(), rig.a);
}

// The front id follows start order and skips animations that have ended.
TEST(AnimationMixer, FrontIdIsTheOldestLiveAnimation)
{
    MixerRig rig;
    EXPECT_EQ(rig.mixer->getFrontId(), -1);
    rig.mixer->blendCycle(rig.a, 1.0f, 0.0f);
    rig.mixer->executeAction(rig.b, 0.0f, 0.0f);
    rig.mixer->executeAction(rig.c2, 0.0f, 0.0f);
    EXPECT_EQ(rig.mixer->getFrontId(), rig.a);
    // A clear with no delay takes effect on the next update, after which b is the oldest.
    rig.mixer->clearCycle(rig.a, 0.0f);
    rig.mixer->updateAnimation(0.1f);
    EXPECT_EQ(rig.mixer->getFrontId(), rig.b);
    EXPECT_TRUE(rig.mixer->removeActionNow(rig.b)); // no stale entry left behind
    EXPECT_EQ(rig.mixer->getFrontId(), rig.c2);
    rig.mixer->removeAllActions(0.0f);
    EXPECT_EQ(rig.mixer->getFrontId(), -1);
}

TEST(AnimationMixer, CommonTimeWrapsAndDurationIsTheWeightedMean)
{
    MixerRig rig;
    rig.mixer->blendCycle(rig.c2, 1.0f, 0.0f);
    rig.mixer->updateAnimation(0.0f);
    EXPECT_NEAR(rig.mixer->getAnimationDuration(), 2.0f, kEps);
    rig.mixer->setTimeFactor(1.5f);
    rig.mixer->setAnimationTime(1.8f);
    // The common time wraps at the duration: 1.8 + 0.2 × 1.5 = 2.1, and 2.1 wraps at 2.0 to 0.1.
    rig.mixer->updateAnimation(0.2f);
    EXPECT_NEAR(rig.mixer->getAnimationTime(), 0.1f, kEps);

    MixerRig mean;
    mean.mixer->blendCycle(mean.a, 1.0f, 0.0f);
    mean.mixer->blendCycle(mean.c2, 0.5f, 0.0f);
    mean.mixer->updateAnimation(0.0f);
    // The duration is weighted by cycle weight: (1 × 1 + 2 × 0.5) / 1.5 = 2/1.5.
    EXPECT_NEAR(mean.mixer->getAnimationDuration(), 2.0f / 1.5f, kEps);
}

TEST(AnimationMixer, FirstBlendClosesTheLoopOfItsAnimation)
{
    MixerRig rig;
    CalCoreAnimation* open = rig.core.getCoreAnimation(rig.open);
    // The first blend appends to each track a final key at the end time that copies the first key,
    // so the loop closes.
    rig.mixer->blendCycle(rig.open, 1.0f, 0.0f);
    for (CalCoreTrack* track : open->getListCoreTrack()) {
        const int n = track->getCoreKeyframeCount();
        CalCoreKeyframe* last = track->getCoreKeyframe(n - 1);
        EXPECT_FLOAT_EQ(last->getTime(), 1.0f);
        EXPECT_EQ(last->getTranslation(), track->getCoreKeyframe(0)->getTranslation());
    }
    // A second blend of the same animation adds no further keys.
    const int keys = open->getTotalNumberOfKeyframes();
    rig.mixer->clearCycle(rig.open, 0.0f);
    rig.mixer->blendCycle(rig.open, 1.0f, 0.0f);
    EXPECT_EQ(static_cast<int>(open->getTotalNumberOfKeyframes()), keys);
}

TEST(AnimationMixer, RootTransformAndRootOffset)
{
    MixerRig rig;
    // The root's core pose (y 0.5) is placed under the root transform, and the child sits 1 above
    // it. This gives absolute positions (10, 0.5, -2) and (10, 1.5, -2).
    rig.mixer->setRootTransform(CalVector(10, 0, -2), CalQuaternion(0, 0, 0, 1));
    rig.mixer->updateSkeleton();
    // No animation drives the root: its core pose is placed, not a stale one.
    EXPECT_EQ(rig.bone(rig.root)->getTranslationAbsolute(), CalVector(10, 0.5f, -2));
    EXPECT_EQ(rig.bone(rig.child)->getTranslationAbsolute(), CalVector(10, 1.5f, -2));
    EXPECT_EQ(rig.bone(rig.child)->getTranslation(), CalVector(0, 1, 0));

    // The offset comes out of action-driven root bones only.
    MixerRig off;
    off.mixer->executeAction(off.a, 0.0f, 0.0f);  // root at x 5
    off.mixer->blendCycle(off.b, 1.0f, 0.0f);     // child at y 3
    off.mixer->updateAnimation(0.1f);
    // The offset is subtracted only from a root driven by an action: 5 - 2 = 3. The child, driven
    // by cycle b, keeps y 3.
    off.mixer->updateSkeleton(CalVector(2, 0, 0));
    EXPECT_NEAR(off.bone(off.root)->getTranslation().x, 3.0f, kEps);
    EXPECT_NEAR(off.bone(off.child)->getTranslation().y, 3.0f, kEps);
    off.mixer->removeAllActions(0.0f);
    off.mixer->blendCycle(off.a, 1.0f, 0.0f);     // root by a cycle: never offset
    off.mixer->updateAnimation(0.1f);
    off.mixer->updateSkeleton(CalVector(2, 0, 0));
    EXPECT_NEAR(off.bone(off.root)->getTranslation().x, 5.0f, kEps);
}

TEST(AnimationMixer, BadIdsFailWithCal3dErrorCodes)
{
    MixerRig rig;
    struct Case { const char* what; bool result; CalError::Code code; };
    // All three calls run while the array is built, and each fails with an invalid handle.
    const Case cases[] = {
        {"blend 99", rig.mixer->blendCycle(99, 1.0f, 0.0f), CalError::INVALID_HANDLE},
        {"clear -1", rig.mixer->clearCycle(-1, 0.0f), CalError::INVALID_HANDLE},
        {"execute 99", rig.mixer->executeAction(99, 0.0f, 0.0f), CalError::INVALID_HANDLE},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.result) << c.what;
    EXPECT_EQ(CalError::getLastErrorCode(), CalError::INVALID_HANDLE);
    // An unknown id, an animation with no running action, and a negative id in findAction all fail
    // without adding anything.
    EXPECT_FALSE(rig.mixer->removeAction(99, 0.0f));
    EXPECT_FALSE(rig.mixer->removeActionNow(rig.a));
    EXPECT_EQ(rig.mixer->findAction(-3), nullptr);
    EXPECT_TRUE(rig.mixer->getCycles().empty());
    EXPECT_FALSE(rig.mixer->hasActions());
}

TEST(AnimationMixer, ModelUpdateDrivesTheSkeletonThroughTheMixer)
{
    MixerRig rig;
    // The model reports no Cal3D mixer because it is driven by the game's mixer instead.
    EXPECT_EQ(rig.model->getMixer(), nullptr); // never mistaken for Cal3D's own mixer
    rig.mixer->blendCycle(rig.b, 1.0f, 0.0f);
    rig.model->update(0.1f);
    // Cycle b puts the child at y 3 above the root's 0.5. The root offset applies only to
    // action-driven roots, so the later call leaves the child at the same height.
    EXPECT_NEAR(rig.bone(rig.child)->getTranslationAbsolute().y, 3.5f, kEps);
    updateModelWithRootOffset(rig.model, 0.1f, CalVector(1, 0, 0));
    EXPECT_NEAR(rig.bone(rig.child)->getTranslationAbsolute().y, 3.5f, kEps);
}

TEST(AnimationMixer, RootOffsetUpdateLeavesAModelWithCalDefaultMixerAlone)
{
    MixerRig rig;
    // Built on the rig's core model, but with Cal3D's default mixer in place of the game's.
    CalModel plain(&rig.core); // Cal3D's own mixer, never ours
    ASSERT_NE(plain.getMixer(), nullptr);
    ASSERT_TRUE(plain.getMixer()->blendCycle(rig.b, 1.0f, 0.0f));
    plain.getSkeleton()->calculateState(); // bind pose: child at 0.5 + 1
    updateModelWithRootOffset(&plain, 0.5f, CalVector(1, 0, 0));
    // Untouched: the cycle has not advanced and the skeleton keeps its bind pose.
    EXPECT_NEAR(plain.getMixer()->getAnimationTime(), 0.0f, kEps);
    EXPECT_NEAR(plain.getSkeleton()->getBone(rig.child)->getTranslationAbsolute().y, 1.5f, kEps);
    plain.update(0.5f); // and still works as Cal3D's mixer afterwards
    EXPECT_NEAR(plain.getSkeleton()->getBone(rig.child)->getTranslationAbsolute().y, 3.5f, kEps);
}

} // namespace
