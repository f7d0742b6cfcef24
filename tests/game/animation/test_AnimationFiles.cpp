/*
 * Checks the animation file readers and the root-motion track sampler against small XML files
 * written to a temporary folder. XMLAnimationsParser forwards each animation and transition it
 * reads to an IAnimationLoader, here a recorder that keeps every call in order.
 * AnimationParamsLoader looks up one animation's parameters in the same kind of file.
 * AnimationTrackLoader turns per-frame position and orientation samples into a RootMotionTrack,
 * whose sample() maps a 0..1 fraction of the animation to a position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/animation/AnimationParamsLoader.h"
#include "game/animation/AnimationTrackLoader.h"
#include "game/animation/IAnimationLoader.h"
#include "game/animation/XMLAnimationsParser.h"
#include "tests/game/animation/TempDir.h"

namespace {

// Keeps every loadAnimation and addTransition call in call order, so the tests can check both the
// values and the order the parser produced.
struct Recorder : IAnimationLoader
{
    struct Anim { std::string folder, name; float weight, in, out, factor, frameOut; };
    struct Trans { std::string a, b; float blendA, blendB; };
    std::vector<Anim> anims;
    std::vector<Trans> transitions;

    void loadAnimation(const std::string& folder, const std::string& name, float weight, float in,
                       float out, float factor, float frameOut) override
    {
        anims.push_back({folder, name, weight, in, out, factor, frameOut});
    }
    void addTransition(const std::string& a, const std::string& b, float blendA, float blendB) override
    {
        transitions.push_back({a, b, blendA, blendB});
    }
};

// Holds a name-only entry, an entry nested in a group with a separate closing tag, two transitions
// for the same pair, and a second "run" entry whose weight 0.7 the params loader test relies on.
const char* kParams = R"(<anim_params>
  <animation_params name="idle"/>
  <group><animation_params name="run" weight="0.5" delay_in="0.2" delay_out="0.3" timefactor="1.5" frame_out="0.4"></animation_params></group>
  <transition A="idle" B="run" blend_A="0.3" blend_B="0.2"/>
  <transition A="idle" B="run" blend_A="0.9" blend_B="0.9"/>
  <animation_params name="run" weight="0.7"/>
</anim_params>)";

TEST(AnimationFiles, ParamsFileFeedsAnimationsAndTransitionsInOrder)
{
    TempDir dir;
    Recorder rec;
    XMLAnimationsParser parser("data/animation/m/", rec);
    ASSERT_TRUE(parser.xmlParseFile(dir.write("anim_params.xml", kParams)));
    // Three calls: idle, the nested run, and the later run entry with weight 0.7.
    ASSERT_EQ(rec.anims.size(), 3u);
    const Recorder::Anim& idle = rec.anims[0]; // name only: every default
    EXPECT_EQ(idle.folder, "data/animation/m/");
    EXPECT_EQ(idle.name, "idle");
    EXPECT_EQ(idle.weight, 1.0f);
    EXPECT_EQ(idle.in, 0.0f);
    EXPECT_EQ(idle.out, 0.0f);
    EXPECT_EQ(idle.factor, 1.0f);
    EXPECT_EQ(idle.frameOut, 0.0f);
    const Recorder::Anim& run = rec.anims[1]; // nested and not self-closing
    EXPECT_EQ(run.name, "run");
    EXPECT_FLOAT_EQ(run.weight, 0.5f);
    EXPECT_FLOAT_EQ(run.in, 0.2f);
    EXPECT_FLOAT_EQ(run.out, 0.3f);
    EXPECT_FLOAT_EQ(run.factor, 1.5f);
    EXPECT_FLOAT_EQ(run.frameOut, 0.4f);
    ASSERT_EQ(rec.transitions.size(), 2u); // duplicates are both kept, in file order
    EXPECT_FLOAT_EQ(rec.transitions[0].blendA, 0.3f);
    EXPECT_FLOAT_EQ(rec.transitions[1].blendA, 0.9f);
}

// The later "run" entry fully replaces the earlier one rather than merging with it: its weight is
// 0.7, and delay_in falls back to 0 instead of keeping the first entry's 0.2.
TEST(AnimationFiles, ParamsLoaderTakesTheLastMatchOrDefaults)
{
    TempDir dir;
    const std::string path = dir.write("anim_params.xml", kParams);
    AnimationParamsLoader run("run");
    ASSERT_TRUE(run.xmlParseFile(path));
    EXPECT_FLOAT_EQ(run.getParams().weight, 0.7f);
    EXPECT_FLOAT_EQ(run.getParams().delay_in, 0.0f);
    AnimationParamsLoader missing("fly");
    // The result is not checked; "fly" is absent from the file, so every parameter keeps its
    // default.
    missing.xmlParseFile(path);
    EXPECT_EQ(missing.getParams().weight, 1.0f);
    EXPECT_EQ(missing.getParams().timefactor, 1.0f);
}

TEST(AnimationFiles, TrackReadsSamplesOrientationsAndHeader)
{
    TempDir dir;
    AnimationTrackLoader loader;
    // The third sample has no attributes and gives a zero position and an all-zero orientation.
    // Three samples are kept even though total_frames is 2.
    ASSERT_TRUE(loader.load(dir.write("dash.xml", R"(<animation framerate="30" total_frames="2">
      <at x="1" y="2" z="3" orientation="0.1 0.2 0.3 0.9"/>
      <at z="4" orientation="0.5 0.5"/>
      <at/>
    </animation>)")));
    const RootMotionTrack& t = loader.getTrack();
    EXPECT_EQ(t.framerate, 30);
    EXPECT_EQ(t.total_frames, 2u);
    ASSERT_EQ(t.positions.size(), 3u);
    EXPECT_EQ(t.positions[0], Vector3(1, 2, 3));
    // Attributes that are left out read as 0, so only z is set.
    EXPECT_EQ(t.positions[1], Vector3(0, 0, 4));
    EXPECT_FLOAT_EQ(t.orientations[0].w, 0.9f);
    EXPECT_FLOAT_EQ(t.orientations[1].y, 0.5f); // fewer numbers: the rest stay 0
    EXPECT_EQ(t.orientations[1].z, 0.0f);
    EXPECT_EQ(t.orientations[2].w, 0.0f);
}

TEST(AnimationFiles, BadTrackFiles)
{
    TempDir dir;
    AnimationTrackLoader missing;
    EXPECT_FALSE(missing.load(dir.path + "none.xml"));
    // Opens but breaks half way: the samples before the fault stay.
    AnimationTrackLoader broken;
    // The load still reports success, and the two complete samples before the cut-off attribute
    // are kept.
    EXPECT_TRUE(broken.load(dir.write("broken.xml", R"(<animation total_frames="5"><at x="1"/><at x="2"/><at x=)")));
    EXPECT_EQ(broken.getTrack().positions.size(), 2u);
    AnimationTrackLoader garbage;
    // The explicit length of 12 keeps the leading NUL bytes in the file. The load succeeds with no
    // samples, and sampling an empty track returns the zero vector.
    EXPECT_TRUE(garbage.load(dir.write("garbage.xml", std::string("\0\1\2 not xml", 12))));
    EXPECT_TRUE(garbage.getTrack().positions.empty());
    EXPECT_EQ(garbage.getTrack().sample(0.5f), Vector3());
}

// sample(u) scales u by total_frames, clamps the result to the first and last sample, and
// interpolates linearly between the two neighbouring samples. For example, u 0.55 gives frame 5.5,
// halfway between x 5 and x 6, so x is 5.5 and z is -11. u 1.7 clamps to x 10 and u -0.3 clamps to
// x 0.
TEST(AnimationFiles, TrackSamplingInterpolatesAndClamps)
{
    RootMotionTrack t;
    t.total_frames = 10;
    for (int i = 0; i <= 10; ++i)
        t.positions.emplace_back(static_cast<float>(i), 0.0f, -2.0f * i);
    struct Case { float u; float x; };
    const Case cases[] = {
        {0.0f, 0.0f}, {0.55f, 5.5f}, {0.95f, 9.5f}, {1.0f, 10.0f},
        {1.7f, 10.0f}, {-0.3f, 0.0f}, {0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        const Vector3 p = t.sample(c.u);
        EXPECT_NEAR(p.x, c.x, 1e-4f) << "u " << c.u;
        EXPECT_NEAR(p.z, -2.0f * c.x, 1e-4f) << "u " << c.u;
    }
    // Fewer samples than frames: the last sample holds.
    RootMotionTrack shortTrack;
    shortTrack.total_frames = 10;
    shortTrack.positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)};
    // 0.9 × 10 gives frame 9, which is past the last index 2, so the result is the last sample.
    // 0.15 × 10 gives frame 1.5, halfway between x 1 and x 2.
    EXPECT_EQ(shortTrack.sample(0.9f), Vector3(2, 0, 0));
    EXPECT_NEAR(shortTrack.sample(0.15f).x, 1.5f, 1e-4f);
}

} // namespace
