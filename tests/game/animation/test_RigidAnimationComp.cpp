/*
 * Tests that RigidAnimationComp moves its entity along a loaded track. Each Lift writes a
 * three-sample track into a temporary directory, changes into it, loads the track and advances 0.5
 * seconds per update. The tests then read the entity's x. Optional body hooks take over placement
 * when installed, and each fixture restores the working directory and clears AnimationManager when
 * it is destroyed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "game/animation/AnimationManager.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "tests/game/animation/TempDir.h"

namespace {

// Builds a track of three samples over 2 seconds with x going 0, 1, 2, so x equals elapsed time.
// The repeats text is spliced in verbatim, which lets its exact spelling be tested.
std::string track(const char* repeats)
{
    return std::string("<RigidAnimation>\n<Name> lift </Name>\n<NumSamples> 3 </NumSamples>\n<Duration> 2 </Duration>\n"
                       "<Repeats> ") + repeats + " </Repeats>\n<Position>\n0 0 0\n1 0 0\n2 0 0\n</Position>\n"
           "<Orientation>\n0 0 0 1\n0 0 0 1\n0 0 0 1\n</Orientation>\n</RigidAnimation>\n";
}

struct Placed { D3DXVECTOR3 p; };
std::vector<Placed> g_placed;
Component g_body;
// The hook reports the same body for every entity, so the body path is taken for any entity while
// the hooks are installed.
Component* hasBody(Entity*) { return &g_body; }
void placeBody(Component* body, const Vector3& p, const D3DXQUATERNION&)
{
    EXPECT_EQ(body, &g_body);
    g_placed.push_back({p});
}

struct Lift
{
    TempDir dir;
    std::string previous;
    Entity entity;
    RigidAnimationComp* comp = new RigidAnimationComp();

    explicit Lift(const char* repeats, bool autoPlay = true)
    {
        dir.write("data/animation/rigid/lift.xml", track(repeats));
        char cwd[4096];
        // The old directory is kept so the destructor can return to it, because load at the next
        // step resolves the data path relative to the working directory.
        previous = getcwd(cwd, sizeof(cwd));
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
        comp->load("lift");
        comp->setAutoPlay(autoPlay);
        entity.addComponent<RigidAnimationComp>(comp);
        entity.init();
        // With a 0.5 s delta on a 2 s track, each update advances a quarter: x goes 0.5, 1.0, 1.5,
        // 2.0.
        GameTimer::get().delta = 0.5f;
    }
    ~Lift()
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        AnimationManager::get().clear();
    }
    float x() const { return entity.getTransform()->getPosition().x; }
    float stepX() { comp->update(); return x(); }
};

TEST(RigidAnimationComp, RepeatingTrackRestartsAfterReachingItsEnd)
{
    struct Case { const char* repeats; std::vector<float> xs; };
    // Lowercase "true" wraps to 0.5 on the fifth frame, while "TRUE" holds at the end sample 2.0.
    const Case cases[] = {
        {"true", {0.5f, 1.0f, 1.5f, 2.0f, 0.5f, 1.0f}},
        {"TRUE", {0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        Lift lift(c.repeats);
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_FLOAT_EQ(lift.stepX(), c.xs[i]) << c.repeats << " frame " << i;
    }
}

TEST(RigidAnimationComp, PlayPauseAndPlayed)
{
    Lift lift("false", false);
    EXPECT_FALSE(lift.comp->played());
    EXPECT_FLOAT_EQ(lift.stepX(), 0.0f); // not playing: nothing moves
    lift.comp->play();
    EXPECT_TRUE(lift.comp->played());
    EXPECT_FLOAT_EQ(lift.stepX(), 0.5f);
    lift.comp->setPlaying(false);        // the scripts' pause
    EXPECT_FALSE(lift.comp->played());
    EXPECT_FLOAT_EQ(lift.stepX(), 0.5f);
    lift.comp->play();                   // resumes where it stopped
    lift.comp->play();                   // playing, unfinished: no change
    EXPECT_FLOAT_EQ(lift.stepX(), 1.0f);
    GameTimer::get().delta = 0.0f;       // a frozen frame leaves the entity alone
    lift.entity.getTransform()->setPosition(Vector3(9, 9, 9));
    EXPECT_FLOAT_EQ(lift.stepX(), 9.0f);
    GameTimer::get().delta = 0.5f;
    lift.stepX();
    lift.stepX();
    EXPECT_FLOAT_EQ(lift.stepX(), 2.0f);
    lift.comp->setPlaying(false);
    EXPECT_TRUE(lift.comp->played());    // finished counts even when paused
    lift.comp->setPlaying(true);
    lift.comp->play();                   // finished and playing: starts again
    EXPECT_FLOAT_EQ(lift.stepX(), 0.5f);
}

TEST(RigidAnimationComp, DrivesThePhysicsBodyWhenThereIsOne)
{
    g_placed.clear();
    RigidAnimationComp::setBodyHooks(hasBody, placeBody);
    {
        Lift lift("false");
        lift.stepX();
        ASSERT_EQ(g_placed.size(), 1u);
        EXPECT_FLOAT_EQ(g_placed[0].p.x, 0.5f);
        EXPECT_FLOAT_EQ(lift.x(), 0.5f);
    }
    g_placed.clear();
    // Removing the hooks makes the component write the entity transform directly, and it also
    // keeps later tests off the recording hook.
    RigidAnimationComp::setBodyHooks(nullptr, nullptr);
    Lift noBody("false");
    noBody.stepX();
    EXPECT_TRUE(g_placed.empty());
    EXPECT_FLOAT_EQ(noBody.x(), 0.5f);
}

TEST(RigidAnimationComp, MissingFileLeavesTheEntityWhereItIs)
{
    TempDir dir;
    Entity entity;
    auto* comp = new RigidAnimationComp();
    // No chdir into the temporary directory was made, so this name resolves to no file.
    comp->load("no_such_track_anywhere");
    entity.addComponent<RigidAnimationComp>(comp);
    entity.init();
    entity.getTransform()->setPosition(Vector3(3, 4, 5));
    GameTimer::get().delta = 0.5f;
    comp->update();
    EXPECT_EQ(entity.getTransform()->getPosition(), Vector3(3, 4, 5));
    AnimationManager::get().clear();
}

} // namespace
