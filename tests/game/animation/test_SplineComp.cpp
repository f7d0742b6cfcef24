#include <gtest/gtest.h>

#include "game/animation/SplineComp.h"
#include "game/core/GameTimer.h"

namespace {

SplineComp ring(int n)
{
    SplineComp spline;
    for (int i = 0; i < n; ++i)
        spline.addPoint(Vector3(static_cast<float>(i), static_cast<float>(i * i), 0.0f));
    return spline;
}

TEST(SplineComp, TenPointsOfOneSecondSegmentsLapInTenSeconds)
{
    SplineComp spline = ring(10);
    GameTimer::get().delta = 0.5f;
    Vector3 out;
    for (int step = 1; step < 20; ++step) {
        ASSERT_TRUE(spline.advance(out, 8.0f)) << step;
        if (step % 2 == 0) { // on a control point: exactly that point
            EXPECT_EQ(out, spline.getPoint(step / 2)) << step;
        }
    }
    Vector3 untouched(7, 7, 7);
    EXPECT_FALSE(spline.advance(untouched, 8.0f)); // 10 s: the lap ends once
    EXPECT_EQ(untouched, Vector3(7, 7, 7));
    ASSERT_TRUE(spline.advance(out, 8.0f));         // and starts again at the first point
    EXPECT_NEAR(spline.getProgress(), 0.5f, 1e-6f);

    // Close to the end of a segment the curve reaches the next point.
    GameTimer::get().delta = 0.999f;
    SplineComp fresh = ring(10);
    fresh.advance(out, 8.0f);
    EXPECT_NEAR(out.x, 1.0f, 5e-3f);
    EXPECT_NEAR(out.y, 1.0f, 5e-3f);
}

TEST(SplineComp, DegeneratePathsDoNotMove)
{
    GameTimer::get().delta = 0.1f;
    Vector3 out;
    SplineComp two = ring(2);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(two.advance(out, 5.0f));
        EXPECT_EQ(out, two.getPoint(0));
    }
    ASSERT_TRUE(two.advance(out, 0.0f)); // 0 / 0 would poison the progress
    EXPECT_EQ(two.getProgress(), 0.0f);
    for (int n : {0, 1}) {
        SplineComp few = ring(n);
        EXPECT_FALSE(few.advance(out, 5.0f)) << n;
        EXPECT_FALSE(few.advance(out, 5.0f)) << n;
    }
    SplineComp five = ring(5);
    EXPECT_EQ(five.previousIndex(0), 0);
    EXPECT_EQ(five.previousIndex(5), 4);
    EXPECT_EQ(five.getPoint(99), five.getPoint(4));
    EXPECT_EQ(ring(0).getPoint(0), Vector3());
}

} // namespace
