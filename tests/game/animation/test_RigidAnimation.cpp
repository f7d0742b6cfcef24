/*
 * Tests the reading and sampling of rigid animation tracks and their playback. file() writes track
 * text with a fixed duration of 2.0 and any stated sample count, so counts that disagree with the
 * sample lines can be tried. RigidAnimationTrack::read parses that text, and samplePosition and
 * sampleRotation interpolate between samples spread evenly over the duration. CKeyframedRAO plays
 * a track at a speed, holds the last sample past the end, and after rebase restarts from a new
 * position and heading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/animation/CKeyframedRAO.h"
#include "game/animation/RigidAnimationTrack.h"
#include "tests/game/animation/TempDir.h"

namespace {

// Given in x, y, z, w order, w last.
const D3DXQUATERNION kIdentity(0, 0, 0, 1);

void expectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

std::string file(int n, const std::string& repeats, const std::string& positions, const std::string& rotations,
                 const std::string& name = "door")
{
    return "<RigidAnimation>\n<Name> " + name + " </Name>\n<NumSamples> " + std::to_string(n) +
           " </NumSamples>\n<Duration> 2.0 </Duration>\n<Repeats> " + repeats + " </Repeats>\n<Position>\n" +
           positions + "</Position>\n<Orientation>\n" + rotations + "</Orientation>\n</RigidAnimation>\n";
}

TEST(RigidAnimationTrack, SamplesPositionsAndRotationsOverTime)
{
    TempDir dir;
    RigidAnimationTrack track;
    // Three samples over 2.0 fall at times 0, 1 and 2, so time 1.5 is half way from (2, 0, 0) to
    // (4, 2, 0), giving (3, 1, 0). Times beyond either end give that end's sample, even though the
    // track repeats.
    ASSERT_TRUE(track.read(dir.write("door.xml", file(3, "true", "0 0 0\n2 0 0\n4 2 0\n",
                                                      "0 0 0 1\n0 0 0 1\n0 0 -0.70710678 -0.70710678\n"))));
    EXPECT_TRUE(track.repeats);
    EXPECT_EQ(track.positionCount, 3);
    struct Case { float time; D3DXVECTOR3 p; };
    const Case cases[] = {
        {0.0f, {0, 0, 0}}, {1.0f, {2, 0, 0}}, {0.5f, {1, 0, 0}}, {1.5f, {3, 1, 0}},
        {2.0f, {4, 2, 0}}, {7.0f, {4, 2, 0}}, {-1.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 p;
        ASSERT_TRUE(track.samplePosition(c.time, p));
        expectNear(p, c.p, std::to_string(c.time).c_str());
    }
    // Samples 1 and 2 lie in opposite hemispheres: half way is 45 degrees, the short way, unit length.
    D3DXQUATERNION q;
    // Sample 2 is 90 degrees about z with every component negated, so its dot product with the
    // identity is negative. Blending the short way gives z = sin 22.5° and w = cos 22.5°.
    track.sampleRotation(1.5f, q);
    EXPECT_NEAR(q.z, 0.38268343f, 1e-4f);
    EXPECT_NEAR(q.w, 0.92387953f, 1e-4f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);

    RigidAnimationTrack single;
    single.setSamples(D3DXVECTOR3(1, 2, 3), kIdentity, 0.0f); // 0 / 0 samples the only key
    D3DXVECTOR3 p;
    ASSERT_TRUE(single.samplePosition(0.0f, p));
    expectNear(p, D3DXVECTOR3(1, 2, 3), "single");
    RigidAnimationTrack empty;
    // A track with no samples fails both samplers.
    EXPECT_FALSE(empty.samplePosition(0.0f, p));
    EXPECT_FALSE(empty.sampleRotation(0.0f, q));
}

TEST(RigidAnimationTrack, RefusesFilesThatBreakTheLayout)
{
    TempDir dir;
    const std::string two = "0 0 0\n1 1 1\n";
    const std::string twoRot = "0 0 0 1\n0 0 0 1\n";
    struct Case { const char* what; std::string text; bool ok; bool repeats; };
    // Only lowercase true sets repeats. A refused read leaves repeats false and positionCount 0,
    // even where the text said true before the fault, and an accepted read holds 2 positions.
    const Case cases[] = {
        {"good", file(2, "false", two, twoRot), true, false},
        {"TRUE does not repeat", file(2, "TRUE", two, twoRot), true, false},
        {"no samples", file(0, "true", "", ""), false, false},
        {"negative count", file(-4, "true", two, twoRot), false, false},
        {"absurd count", file(2000000000, "true", two, twoRot), false, false},
        {"fewer positions", file(3, "true", two, twoRot), false, false},
        {"zero rotation", file(2, "true", two, "0 0 0 0\n0 0 0 1\n"), false, false},
        {"word too long", file(2, "true", two, twoRot, std::string(300, 'x')), false, false},
        {"cut short", file(2, "true", two, twoRot).substr(0, 120), false, false},
        {"not a track", "hello", false, false},
    };
    for (const Case& c : cases) {
        RigidAnimationTrack track;
        EXPECT_EQ(track.read(dir.write("t.xml", c.text)), c.ok) << c.what;
        EXPECT_EQ(track.repeats, c.repeats) << c.what;
        EXPECT_EQ(track.positionCount, c.ok ? 2 : 0) << c.what;
    }
    RigidAnimationTrack missing;
    EXPECT_FALSE(missing.read(dir.path + "absent.xml"));
}

TEST(CKeyframedRAO, PlaysAtSpeedFinishesAndRebases)
{
    RigidAnimationTrack track;
    track.setSamples(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0), kIdentity, kIdentity, 1.0f);
    CKeyframedRAO rao(&track);
    expectNear(rao.getPosition(), D3DXVECTOR3(0, 0, 0), "first sample");
    // At speed 2, a 0.25 update moves track time by 0.5, half way to (10, 0, 0). A second update
    // reaches 1.0 and finishes.
    rao.setSpeed(2.0f);
    rao.update(0.25f);
    EXPECT_FLOAT_EQ(rao.getTime(), 0.5f);
    expectNear(rao.getPosition(), D3DXVECTOR3(5, 0, 0), "half way");
    EXPECT_FALSE(rao.isFinished());
    rao.update(0.25f);
    EXPECT_TRUE(rao.isFinished());
    rao.update(1.0f); // time runs on; the last sample holds
    expectNear(rao.getPosition(), D3DXVECTOR3(10, 0, 0), "past the end");

    // Rebased to start at (5, 0, 5) turned 90 degrees about y: the path turns with it.
    const float h = std::sqrt(0.5f);
    const D3DXQUATERNION turn(0, h, 0, h);
    // Rebasing restarts at time 0 and clears the finish. After 0.25 at speed 2, the track's offset
    // (5, 0, 0), turned to (0, 0, -5), is added to the new start (5, 0, 5), giving (5, 0, 0).
    rao.rebase(D3DXVECTOR3(5, 0, 5), turn);
    expectNear(rao.getPosition(), D3DXVECTOR3(5, 0, 5), "rebased start");
    EXPECT_FALSE(rao.isFinished());
    rao.update(0.25f);
    const D3DXVECTOR3 step = CKeyframedRAO::rotate(D3DXVECTOR3(5, 0, 0), turn);
    expectNear(step, D3DXVECTOR3(0, 0, -5), "Hamilton rotation about y");
    expectNear(rao.getPosition(), D3DXVECTOR3(5, 0, 0), "moved along the turned path");
    // The identity sample turned by turn has y equal to h.
    EXPECT_NEAR(rao.getRotation().y, h, 1e-5f);
}

} // namespace
