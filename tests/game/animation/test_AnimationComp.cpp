/*
 * Tests AnimationComp on the character that CharacterFolder writes, with time driven through
 * GameTimer's delta. Character sets delta to 0.1 s, so each step advances animations by a tenth of
 * a second unless a test changes it. The tests cover the start-up cycle, and cycle blending from
 * transitions or from each animation's own parameters. They also cover one-shot actions and their
 * frame_out, and root motion routed through a replaceable static body translator. Holding and
 * deactivating, reloading parameters and damaged animation files, and a character whose files are
 * missing are tested too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cal3d/cal3d.h>
#include <cal3d/coretrack.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MixerAction.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "tests/game/animation/CharacterFolder.h"

namespace {

// Lists "missing", which has no .caf, so loading drops it and the idle-to-missing transition;
// delays are in seconds.
const char* kParams = R"(<anim_params>
  <animation_params name="idle" delay_in="0.1" delay_out="0.4"/>
  <animation_params name="missing"/>
  <animation_params name="run" weight="0.8" delay_in="0.25" delay_out="0.15" timefactor="1"/>
  <animation_params name="walk" delay_in="0.5" delay_out="0.2"/>
  <animation_params name="jab" delay_in="0" delay_out="0.1"/>
  <animation_params name="kick" delay_in="0" delay_out="0.1" frame_out="0.5"/>
  <animation_params name="dash"/>
  <transition A="idle" B="run" blend_A="0.3" blend_B="0.2"/>
  <transition A="idle" B="missing" blend_A="1" blend_B="1"/>
</anim_params>)";

// The base is constructed before the members, so the files exist and the working directory is set
// before the constructor body loads them.
struct Character : CharacterFolder
{
    Entity entity;
    AnimationComp* anim = new AnimationComp();

    Character() : CharacterFolder("m", kParams)
    {
        anim->createCoreModel("m");
        anim->loadAnimationParams("m");
        anim->createModel(); // no .cmf in this folder: the model stays, without meshes
        entity.addComponent<AnimationComp>(anim);
        entity.init();
        // Global step length: weights and times in the tests below are worked out at 0.1 s per
        // update.
        GameTimer::get().delta = 0.1f;
    }
    AnimationMixer* mixer() const { return anim->getModel()->getMixer(); }
    CalAnimationCycle* cycle(const char* name) const
    {
        // Skips cycles with a negative weight; null means no cycle of that name with a weight of
        // zero or more.
        for (CalAnimationCycle* c : mixer()->getCycles())
            if (c->getCoreAnimation()->getName() == name && c->getWeight() >= 0.0f)
                return c;
        return nullptr;
    }
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            anim->update();
    }
};

TEST(AnimationComp, SetUpPlaysTheFirstAnimationAtFullWeight)
{
    Character c;
    EXPECT_EQ(c.anim->getCurrentCycleId(), c.anim->getAnimationId("idle"));
    EXPECT_EQ(c.anim->getAnimationId("missing"), -1); // its .caf does not load
    EXPECT_EQ(c.anim->getTransitions().size(), 1u);  // the one naming it is dropped
    c.step(1);
    ASSERT_NE(c.cycle("idle"), nullptr);
    EXPECT_FLOAT_EQ(c.cycle("idle")->getWeight(), 1.0f);
    EXPECT_EQ(c.anim->getCycleName(), "idle");
    c.anim->playCycle("idle", true, 0.3f, 0.0f); // the current cycle: nothing changes
    c.step(1);
    EXPECT_FLOAT_EQ(c.cycle("idle")->getWeight(), 1.0f);
    EXPECT_EQ(AnimationManager::get().getComponent("m"), c.anim);
}

TEST(AnimationComp, CyclesBlendByTransitionOrByTheirOwnParameters)
{
    Character c;
    c.step(1);
    c.anim->playCycle("run"); // transition idle -> run: idle out over 0.3, run in over 0.2
    c.step(1);
    // One 0.1 s step: idle has done a third of its 0.3 s fade, 1 - 0.1/0.3, and run is halfway
    // through its 0.2 s fade-in, times its weight 0.8.
    EXPECT_NEAR(c.cycle("idle")->getWeight(), 1.0f - 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(c.cycle("run")->getWeight(), 0.8f * 0.5f, 1e-4f);
    // Three more steps make 0.4 s, past idle's 0.3 s fade, so idle is gone.
    c.step(3);
    EXPECT_EQ(c.cycle("idle"), nullptr);

    c.anim->playCycle("walk"); // no transition run -> walk: walk.delay_in 0.5, run.delay_out 0.15
    c.step(1);
    // After 0.1 s, walk is at 0.1/0.5 = 0.2, and run is two thirds through its 0.15 s fade-out.
    EXPECT_NEAR(c.cycle("walk")->getWeight(), 0.2f, 1e-4f);
    EXPECT_NEAR(c.cycle("run")->getWeight(), 0.8f * (1.0f - 0.1f / 0.15f), 1e-4f);

    c.anim->playCycle("idle", false, 0.5f, 0.1f); // explicit weight: the previous keeps running
    c.step(2);
    EXPECT_NEAR(c.cycle("idle")->getWeight(), 0.5f, 1e-4f);
    EXPECT_TRUE(c.anim->isCycleActive("walk"));
    EXPECT_EQ(c.anim->getCurrentCycleId(), c.anim->getAnimationId("idle"));
    c.anim->playCycle("nonsense");
    EXPECT_EQ(c.anim->getCurrentCycleId(), c.anim->getAnimationId("idle"));
}

TEST(AnimationComp, ActionsPlayOnceAndStopCountingAtTheirFrameOut)
{
    Character c;
    c.anim->playAction("jab");
    c.anim->playAction("jab");
    c.anim->playAction("kick");
    // The second jab is not added while the first plays, so the mixer holds jab and kick only.
    EXPECT_EQ(c.mixer()->getActions().size(), 2u);
    struct Step { float time; bool jab; bool kick; };
    // Times are cumulative; each update gets the gap since the previous one. kick's frame_out 0.5
    // ends it between 0.4 and 0.5 s, and jab stops counting between 1.5 and 1.6 s.
    const Step steps[] = {{0.4f, true, true}, {0.5f, true, false}, {1.5f, true, false}, {1.6f, false, false}};
    float now = 0.0f;
    for (const Step& s : steps) {
        GameTimer::get().delta = s.time - now;
        c.anim->update();
        now = s.time;
        EXPECT_EQ(c.anim->isActionPlaying("jab"), s.jab) << "at " << s.time;
        EXPECT_EQ(c.anim->isActionPlaying("kick"), s.kick) << "at " << s.time;
    }
    // jab's time still reads 1.6 although it no longer counts as playing, and it is not yet
    // reported finished.
    EXPECT_NEAR(c.anim->getAnimationTime("jab"), 1.6f, 1e-4f);
    EXPECT_FALSE(c.anim->isActionFinished("jab"));
    EXPECT_EQ(c.anim->getAnimationTime("walk"), -1.0f);
    c.anim->removeAction("jab");
    c.mixer()->setAnimationTime(0.7f);
    EXPECT_TRUE(c.anim->isActionFinished("jab"));
    EXPECT_EQ(c.mixer()->getAnimationTime(), 0.0f);
    EXPECT_FALSE(c.anim->isActionFinished("nonsense"));
    c.anim->playAction("kick", true, 0.0f); // removed at once, so it starts again
    EXPECT_NEAR(c.anim->getAnimationTime("kick"), 0.0f, 1e-6f);
}

// Every delta the body translator receives; the root-motion test clears it before installing
// recordMove.
std::vector<Vector3> g_moves;
bool recordMove(Entity*, const Vector3& delta)
{
    g_moves.push_back(delta);
    return true;
}

TEST(AnimationComp, RootMotionMovesTheBodyAlongTheTurnedTrack)
{
    Character c;
    g_moves.clear();
    AnimationComp::setBodyTranslator(recordMove);
    const float h = std::sqrt(0.5f);
    // h = sqrt(0.5) is the sine and cosine of 45 degrees, half of a 90-degree turn about y.
    c.entity.getTransform()->setRotation(D3DXQUATERNION(0, h, 0, h)); // facing +x
    c.entity.getTransform()->setPosition(Vector3(4, 0, 0));
    c.anim->playAction("dash");
    c.step(5);
    Vector3 total;
    for (const Vector3& d : g_moves)
        total += d;
    // One move per update; together they make 1.5, half the dash's travel of 3 at half its
    // one-second duration.
    EXPECT_EQ(g_moves.size(), 5u);
    EXPECT_NEAR(total.x, 1.5f, 1e-3f); // the track at time 0.5, turned from +z to +x
    EXPECT_NEAR(total.z, 0.0f, 1e-3f);
    // The pose stays on the body: the root bone is where the entity is, plus its bind height.
    const CalVector root = c.anim->getModel()->getSkeleton()->getBone(0)->getTranslationAbsolute();
    EXPECT_NEAR(root.x, 4.0f, 1e-3f);
    EXPECT_NEAR(root.z, 0.0f, 1e-3f);
    // The translator is static, so it is reset to keep later tests from recording into g_moves.
    AnimationComp::setBodyTranslator(nullptr);
}

TEST(AnimationComp, HoldAndDeactivateFreezeTheModel)
{
    Character c;
    c.anim->playAction("jab");
    c.anim->holdFor(0.25f);
    // Three steps, 0.3 s, are all swallowed by the 0.25 s hold; only the next two advance jab, to
    // 0.2.
    c.step(3);
    EXPECT_NEAR(c.anim->getAnimationTime("jab"), 0.0f, 1e-6f);
    c.step(2); // the hold lasts while its elapsed time has not passed 0.25
    EXPECT_NEAR(c.anim->getAnimationTime("jab"), 0.2f, 1e-4f);
    c.anim->deactivate();
    c.step(2);
    // While deactivated, update leaves the time alone. After activate, a single step adds exactly
    // 0.1, so no time built up during the pause.
    EXPECT_NEAR(c.anim->getAnimationTime("jab"), 0.2f, 1e-4f);
    c.anim->activate();
    c.step(1);
    EXPECT_NEAR(c.anim->getAnimationTime("jab"), 0.3f, 1e-4f);
}

TEST(AnimationComp, ReloadKeepsIdsAndReadsNewParameters)
{
    Character c;
    const int run = c.anim->getAnimationId("run");
    const int walk = c.anim->getAnimationId("walk");
    // Only run is listed now, so walk falls back to default parameters while keeping its id.
    c.dir.write("data/animation/m/anim_params.xml", R"(<anim_params>
      <animation_params name="run" weight="0.4" delay_in="0.05"/></anim_params>)");
    c.anim->reloadAnimations();
    EXPECT_EQ(c.anim->getAnimationId("run"), run);
    ASSERT_NE(c.anim->getParams(run), nullptr);
    EXPECT_FLOAT_EQ(c.anim->getParams(run)->weight, 0.4f);
    EXPECT_FLOAT_EQ(c.anim->getParams(walk)->delay_in, 0.0f); // no longer listed: defaults
    EXPECT_EQ(c.anim->getCoreModel()->getCoreAnimation(run)->getName(), "run");
    ASSERT_NE(c.anim->getModel(), nullptr);
    c.anim->playAction("dash");
    c.step(2);
    EXPECT_NEAR(c.anim->getAnimationTime("dash"), 0.2f, 1e-4f);
}

// A damaged file on reload is refused before Cal3D reads it (Cal3D, failing
// half way, kept the tracks it had read): the animation already there stays.
TEST(AnimationComp, ReloadOfADamagedFileKeepsTheOldAnimation)
{
    // keep is the length the file is cut to, 0 meaning no cut; keyframes is the count written over
    // the first track's.
    struct Case { const char* name; size_t keep; int32_t keyframes; };
    const Case cases[] = {{"cut in the second keyframe", 16 + 8 + 32 + 10, 2},
                          {"keyframe count past the end", 0, 0x7FFFFFFF}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Character c;
        const int run = c.anim->getAnimationId("run");
        const std::string path = "data/animation/m/run.caf";
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 16u + 8u + 2u * 32u); // one track of two keyframes
        if (k.keep)
            bytes.resize(k.keep);
        std::memcpy(&bytes[20], &k.keyframes, 4); // the first track's keyframe count
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        c.anim->reloadAnimations();
        CalCoreAnimation* kept = c.anim->getCoreModel()->getCoreAnimation(run);
        // The reload was refused, so the track, its two keyframes and its 1 s duration are those
        // loaded at first.
        ASSERT_EQ(kept->getListCoreTrack().size(), 1u);
        EXPECT_EQ(kept->getListCoreTrack().front()->getCoreKeyframeCount(), 2);
        EXPECT_FLOAT_EQ(kept->getDuration(), 1.0f);
        c.anim->playCycle("run", true, 0.0f, 0.0f);
        c.step(2);
        // Root x 0.1 comes from run's original keys, so the pose still uses the kept animation.
        EXPECT_NEAR(c.anim->getModel()->getSkeleton()->getBone(0)->getTranslation().x, 0.1f, 1e-4f);
    }
}

TEST(AnimationComp, MissingFilesLeaveAnInertCharacter)
{
    // The folder exists but holds no "nobody" files, so neither the core model nor the model
    // loads.
    CharacterFolder folder("m", kParams);
    AnimationComp anim;
    anim.createCoreModel("nobody");
    anim.loadAnimationParams("nobody");
    EXPECT_FALSE(anim.createModel());
    EXPECT_EQ(anim.getModel(), nullptr);
    // With no model, play calls, queries and update all return quietly: nothing plays, times are
    // -1 and bone positions are zero.
    anim.playCycle("idle");
    anim.playAction("jab");
    EXPECT_FALSE(anim.isActionPlaying("jab"));
    EXPECT_EQ(anim.getAnimationTime("idle"), -1.0f);
    EXPECT_EQ(anim.getBonePosition("Bip001"), Vector3());
    anim.update();
}

} // namespace
