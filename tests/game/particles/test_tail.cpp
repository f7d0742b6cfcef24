// Trails without a device: growth, texture coordinates, timing, tile animation,
// the trail file and the manager's batches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/particles/Tail.h"
#include "game/particles/TailManager.h"
#include "platform/base/Random.h"

namespace {

// Trails read the game clock; one that stands still makes their ages exactly
// what the tests set, however slowly the machine runs them.
uint32_t stillClock() { return 100000; }
class StillClock : public ::testing::Environment {
 public:
  void SetUp() override { GameTimer::get().setClock(&stillClock); }
  void TearDown() override { GameTimer::get().setClock(nullptr); }
};
::testing::Environment* const g_stillClock = ::testing::AddGlobalTestEnvironment(new StillClock);

// A trail on its own entity, moved by hand.
struct Trail {
  explicit Trail(float length = 1.0f, int tileMode = 1) {
    tail = new Tail;
    tail->length = length;
    tail->textureTileMode = tileMode;
    tail->tailDuration = 100.0f;
    entity.addComponent(tail);
    entity.init();
  }
  void moveTo(float x) {
    entity.setPosition(Vector3(x, 0.0f, 0.0f));
    tail->update();
  }
  // u of the committed pairs, one per pair (both vertices of a pair share it).
  std::vector<float> us() const {
    std::vector<float> out;
    for (int i = 0; i < tail->vertexCount; i += 2) out.push_back(tail->vertices[static_cast<size_t>(i)].u);
    return out;
  }
  // Pretends the trail started `seconds` earlier than it did.
  void age(float seconds) { tail->startTime -= seconds; }
  Entity entity;
  Tail* tail;
};

void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "pair " << i;
}

TEST(Tail, RepeatedTextureWrapsWithASeamPair) {
  Trail t;
  t.moveTo(0.0f);
  t.moveTo(0.6f);
  expectNear(t.us(), {0.0f, 0.6f});
  t.moveTo(1.2f);  // u passes 1 at x = 1.0: a pair at u 1 and one at u 0 there, then u 0.2
  expectNear(t.us(), {0.0f, 0.6f, 1.0f, 0.0f, 0.2f});
  EXPECT_NEAR(t.tail->vertices[4].x, 1.0f, 1e-5f);
  EXPECT_NEAR(t.tail->vertices[6].x, 1.0f, 1e-5f);
  // The live head pair is drawn beyond the committed ones.
  EXPECT_EQ(t.tail->pendingHeadVertices, 2);
  EXPECT_EQ(t.tail->getDrawVertexCount(), 12);
  // The ribbon stands along the entity's up axis, scaleY either side of the path.
  EXPECT_NEAR(t.tail->vertices[8].y, 0.25f, 1e-5f);
  EXPECT_NEAR(t.tail->vertices[9].y, -0.25f, 1e-5f);
}

TEST(Tail, ClampedTextureStopsAtOne) {
  Trail t(1.0f, 0);
  for (float x : {0.0f, 0.6f, 1.2f, 1.8f}) t.moveTo(x);
  expectNear(t.us(), {0.0f, 0.6f, 1.0f, 1.0f});
}

TEST(Tail, AJumpLongerThanOneLengthFreezesTheStrip) {
  Trail t;
  t.moveTo(0.0f);
  t.moveTo(0.5f);
  t.moveTo(5.0f);
  EXPECT_TRUE(t.tail->frozen);
  EXPECT_EQ(t.tail->vertexCount, 4);
  EXPECT_EQ(t.tail->pendingHeadVertices, 0);
  t.moveTo(5.5f);
  EXPECT_EQ(t.tail->vertexCount, 4);
  EXPECT_FALSE(t.tail->isDead());
}

TEST(Tail, LivesItsDurationThenFadesOutThenDies) {
  Trail t;
  t.tail->tailDuration = 2.0f;
  t.tail->fadeoutDuration = 1.0f;
  t.moveTo(0.0f);
  t.age(1.0f);
  t.moveTo(0.1f);
  EXPECT_FALSE(t.tail->fadingOut);
  EXPECT_EQ(t.tail->vertexCount, 4);
  t.age(1.0f);  // two seconds: the fade-out starts and no point is added any more
  t.moveTo(0.2f);
  EXPECT_TRUE(t.tail->fadingOut);
  EXPECT_TRUE(t.tail->frozen);
  EXPECT_FLOAT_EQ(t.tail->tailDuration, 1.0f);
  EXPECT_EQ(t.tail->vertexCount, 4);
  EXPECT_FALSE(t.tail->isDead());
  t.age(1.0f);
  t.moveTo(0.3f);
  EXPECT_TRUE(t.tail->isDead());

  Trail quick;
  quick.tail->tailDuration = 2.0f;  // no fade-out: dead when its life ends
  quick.moveTo(0.0f);
  quick.age(2.0f);
  quick.moveTo(0.1f);
  EXPECT_TRUE(quick.tail->isDead());
}

TEST(Tail, AlphaFollowsTheCurveOverLife) {
  Trail t;
  t.tail->tailDuration = 10.0f;
  t.tail->tailAlpha.strengths[0] = {0.0f, 1.0f};
  t.tail->tailAlpha.strengths[1] = {1.0f, 0.0f};
  t.tail->tailAlpha.strengths[2] = {1.0f, 0.0f};
  t.moveTo(0.0f);
  t.age(5.0f);
  t.moveTo(0.1f);
  // Every committed vertex takes the curve's value at half the trail's life.
  for (int i = 0; i < t.tail->vertexCount; ++i) EXPECT_NEAR(t.tail->vertices[i].a, 0.5f, 1e-3f) << i;
}

TEST(TailAnimation, TilesAndBlendByCycle) {
  struct Case {
    int frames, cycle, first;
    bool fromFirst;
    float t, tile, blend;
  };
  const Case cases[] = {
      {4, 1, 0, false, 2.6f, 1.0f, 2.2f},  // loop: frame 5.2 is tile 1, blending into 2
      {4, 0, 0, false, 2.6f, 3.0f, 3.2f},  // clamp at the last tile
      {4, 2, 0, false, 2.6f, 2.0f, 1.2f},  // mirror: 5 -> 2, 6 -> 1
      {6, 1, 2, true, 0.0f, 2.0f, 3.0f},   // from the first tile: tiles 2..5
      {0, 1, 3, false, 5.0f, 3.0f, 0.0f},  // no frames: the reset tile stays
      {2, 1, 4, true, 1.0f, 4.0f, 0.0f},   // nothing to cycle through: the reset tile stays
  };
  for (const Case& c : cases) {
    TailAnimation a;
    a.animFrames = c.frames;
    a.animCycleType = c.cycle;
    a.firstTile = c.first;
    a.startFromFirstTile = c.fromFirst;
    a.animFramerate = 2.0f;
    a.reset();
    a.update(c.t);
    EXPECT_FLOAT_EQ(a.currentTile, c.tile) << c.frames << " " << c.cycle;
    EXPECT_NEAR(a.blendTile, c.blend, 1e-5f) << c.frames << " " << c.cycle;
  }
}

// Extreme numbers from a file give some tile, without overflow (the sanitizer
// build stops on any).
TEST(TailAnimation, ExtremeNumbersStayDefined) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    int firstTile, animFrames, variantCount;
    float rate;
    int cycleType;
    bool fromFirst;
  } cases[] = {
      {kMin, kMax, 0, 1.0f, 1, true},       {0, kMax, 0, 3e38f, 0, false},  {kMax, kMax, 0, kInf, 1, true},
      {0, 5, 0, std::nanf(""), 2, false},   {0, kMax, 0, -kInf, 1, false},  {kMax, 7, kMax, 1.0f, 2, false},
      {kMin, 3, 0, -3e38f, 2, true},
  };
  for (const Case& c : cases) {
    TailAnimation a;
    a.firstTile = c.firstTile;
    a.animFrames = c.animFrames;
    a.variantCount = c.variantCount;
    a.animFramerate = c.rate;
    a.animCycleType = c.cycleType;
    a.startFromFirstTile = c.fromFirst;
    a.reset();
    for (float t : {0.0f, 0.5f, 1e9f}) a.update(t);
    EXPECT_FALSE(std::isnan(a.currentTile));
  }
}

TEST(TailAnimation, VariantsOffsetTheFirstTileByTheDraw) {
  // reset adds the integer part of 0.5 + r * 2 for a draw r of its generator.
  TailAnimation a;
  a.firstTile = 1;
  a.variantCount = 2;
  for (unsigned i = 0; i < 50; ++i) {
    // The draw depends on the thread's stream too: restart it the same way for both.
    const RandomGenerator saved = a.random;
    platform::srand(77 + i);
    const float r = a.random.next();
    a.random = saved;
    platform::srand(77 + i);
    a.reset();
    const float offset = a.currentTile - 1.0f;
    EXPECT_EQ(offset, r < 0.25f ? 0.0f : r >= 0.75f ? 2.0f : 1.0f) << r;
  }
}

TEST(Tail, FileRoundTripAndDescriptionsCopyTheirEnding) {
  Tail d;
  ASSERT_TRUE(d.load("tail_hun_hand"));
  EXPECT_EQ(d.name, "tail_hun_hand");
  EXPECT_EQ(d.textureName, "tail_sword");
  EXPECT_FLOAT_EQ(d.fadeoutDuration, 0.4f);
  EXPECT_FLOAT_EQ(d.fadeoutAlpha.strengths[1].strength, 0.5f);

  const std::string path = ::testing::TempDir() + "tail_round_trip.xml";
  d.offset = Vector3(0.0f, 0.1f, -0.2f);
  d.mainAnimation.animFrames = 4;
  d.mainAnimation.animBlend = true;
  d.fadeoutAnimation.variantCount = 3;
  d.tailAlpha.strengths[3] = {0.9f, 0.3f};
  d.save(path);
  Tail back;
  ASSERT_TRUE(back.SerializerWrapper::load(path));
  EXPECT_EQ(back.textureName, d.textureName);
  EXPECT_EQ(back.offset, d.offset);
  EXPECT_EQ(back.mainAnimation.animFrames, 4);
  EXPECT_TRUE(back.mainAnimation.animBlend);
  EXPECT_EQ(back.fadeoutAnimation.variantCount, 3);
  EXPECT_EQ(back.tailAlpha.strengths[3].time, 0.9f);
  EXPECT_EQ(back.scaleByDistanceFactor, d.scaleByDistanceFactor);
  std::remove(path.c_str());

  // A live trail gets the look and also the fade-out and the curves of its file.
  Tail live;
  live.copyDescription(d);
  EXPECT_EQ(live.name, "tail_hun_hand");
  EXPECT_FLOAT_EQ(live.fadeoutDuration, 0.4f);
  EXPECT_EQ(live.tailAlpha.strengths[3].time, 0.9f);
  EXPECT_FLOAT_EQ(live.fadeoutAlpha.strengths[2].strength, 0.0f);

  // A missing file keeps the built-in description.
  Tail missing;
  EXPECT_FALSE(missing.load("no_such_trail"));
  EXPECT_EQ(missing.textureName, "tile_test");
}

// Counts past int's range (a fuzzed file once made the reader's float to int
// conversion undefined) are held to the range; a value that is no number keeps the default.
TEST(Tail, CountsOutsideIntsRangeAreHeldToIt) {
  Tail d;
  ASSERT_TRUE(d.SerializerWrapper::load("tests/data/tails/out_of_range.xml"));
  EXPECT_EQ(d.tilesX, std::numeric_limits<int>::min());
  EXPECT_EQ(d.tilesY, std::numeric_limits<int>::max());
  EXPECT_EQ(d.textureTileMode, 1);
  EXPECT_EQ(d.mainAnimation.animFrames, std::numeric_limits<int>::max());
  EXPECT_EQ(d.fadeoutAnimation.variantCount, std::numeric_limits<int>::min());
}

TEST(TailManager, NamesGoTogetherAndStripsNeverOverrunTheBuffer) {
  TailManager& tm = TailManager::get();
  tm.clear();
  tm.init();
  ASSERT_NE(tm.getDescription("tail_hun_foot"), nullptr);
  std::vector<std::unique_ptr<Trail>> trails;
  const char* names[] = {"a", "b", "a"};
  for (const char* n : names) {
    trails.emplace_back(new Trail);
    trails.back()->tail->setName(n);
  }
  tm.registerTail(trails[0]->tail);  // a second registration is ignored
  ASSERT_EQ(tm.getLiveTails().size(), 3u);
  for (int step = 0; step < 3; ++step) {
    for (auto& t : trails) t->entity.setPosition(Vector3(0.1f * step, 0.0f, 0.0f));
    tm.update();
  }
  // Each trail: 3 committed pairs and the head pair, 8 vertices to draw.
  const TailRenderer& r = tm.getRenderer();
  ASSERT_EQ(r.getBatches().size(), 2u);
  const TailBatch& a = r.getBatches()[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.batchVertexCount, 8 + 8 + 8);  // p + q + 8: the two "a" trails as one strip
  EXPECT_EQ(a.firstVertexOffset, 0u);
  EXPECT_EQ(r.getBatches()[1].firstVertexOffset, 24u * sizeof(TailVertex));
  EXPECT_EQ(r.getVertexCursor(), 36u);
  // Stitch copies at each end of each trail.
  const std::vector<TailVertex>& v = r.getVertices();
  EXPECT_EQ(v[0].stitch, 1.0f);
  EXPECT_EQ(v[2].stitch, 0.0f);
  EXPECT_EQ(v[11].stitch, 1.0f);

  // Fading by name is exact: "a" trails fade, "b" does not (no fade-out: their life ends).
  tm.fadeOutTails("a");
  EXPECT_FLOAT_EQ(trails[0]->tail->life, 1.0f);
  EXPECT_LT(trails[1]->tail->life, 0.01f);

  // Many long trails: the buffer's 6000 vertices are never passed; the rest wait.
  tm.clear();
  tm.init();
  std::vector<std::unique_ptr<Trail>> many;
  for (int i = 0; i < 6; ++i) many.emplace_back(new Trail(10.0f));
  for (int step = 0; step < 700; ++step) {
    for (auto& t : many) t->entity.setPosition(Vector3(0.01f * step, 0.0f, 0.0f));
    tm.update();
    ASSERT_LE(r.getVertexCursor(), TailRenderer::kMaxVertices) << step;
  }
  EXPECT_GT(r.getVertexCursor(), 4000u);
  int drawn = 0;
  for (const TailBatch& b : r.getBatches()) drawn += b.batchVertexCount;
  EXPECT_EQ(static_cast<unsigned>(drawn), r.getVertexCursor());
  tm.clear();
  EXPECT_TRUE(tm.getLiveTails().empty());
  tm.update();
  EXPECT_EQ(r.getVertexCursor(), 0u);
}

}  // namespace
