// The particle curve types evaluated over a particle's life and an emitter's run.
#include <gtest/gtest.h>

#include <cmath>

#include "game/particles/ParticleCurves.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace {

// Writes the given keys from index 0 on; the keys after them keep whatever the curve already
// holds.
void setKeys(TimeCurveKeys& c, std::initializer_list<std::pair<float, float>> keys) {
  int k = 0;
  for (const auto& key : keys) {
    c.strengths[k].time = key.first;
    c.strengths[k].strength = key.second;
    ++k;
  }
}

TEST(ParticleCurves, LifeCurvesInterpolateTheirKeysForward) {
  LifeCurve c;
  setKeys(c, {{0, 1}, {0.5f, 0.5f}, {1, 0}});  // keys 3 to 7 stay at (1, 1)... after key 2 at t 1
  // The value is base times the key strength at t: at 0.25, halfway between strengths 1 and 0.5, 4
  // x 0.75 = 3.
  c.base = 4.0f;
  c.reset();
  const struct {
    float t, value;
  } cases[] = {{0, 4}, {0.25f, 3}, {0.5f, 2}, {0.75f, 1}, {1, 0}};
  for (const auto& k : cases) {
    c.evaluate(k.t);
    EXPECT_NEAR(c.value, k.value, 1e-5f) << "t " << k.t;
  }

  LifeVectorCurve v;
  setKeys(v, {{0, 0}, {1, 2}});
  v.base = Vector3(1, -2, 3);
  v.reset();
  // At 0.5 the strength between the keys of strength 0 and 2 is 1, so the vector comes back
  // unchanged.
  v.evaluate(0.5f);
  EXPECT_EQ(v.value, Vector3(1, -2, 3));

  LifeCurve plain;  // every strength 1: switched off, the base unchanged
  plain.base = 2.0f;
  plain.reset();
  EXPECT_FALSE(plain.enabled);
  plain.evaluate(0.3f);
  EXPECT_FLOAT_EQ(plain.value, 2.0f);
}

TEST(ParticleCurves, KeysSharingATimeGiveTheEndValueNotNaN) {
  LifeCurve c;
  // The first two keys share time 0, a segment of no length; each evaluation must still give a
  // number, and at t 1 it is 1 x 3.
  setKeys(c, {{0, 1}, {0, 3}, {1, 3}});
  c.base = 1.0f;
  c.reset();
  for (float t : {0.0f, 0.5f, 1.0f}) {
    c.evaluate(t);
    EXPECT_FALSE(std::isnan(c.value)) << t;
  }
  EXPECT_FLOAT_EQ(c.value, 3.0f);

  ColorCurve colour;
  colour.colors[0] = Vector3(1, 0, 0);
  colour.times[1] = 0.0f;  // first segment of no length
  colour.reset();
  colour.evaluate(0.0f);
  EXPECT_FALSE(std::isnan(colour.value.x));
  // The expected value is white, not the red of colors[0].
  EXPECT_EQ(colour.value, Vector3(1, 1, 1));
}

TEST(ParticleCurves, ColourAndMaximumCurves) {
  ColorCurve c;
  c.orVal = Vector3(1, 1, 1);
  c.colors[0] = Vector3(1, 0, 0);
  c.colors[1] = Vector3(0, 1, 0);
  c.colors[2] = Vector3(0, 0, 1);
  c.reset();
  // The expected values put green halfway, so 0.25 lies midway between red and green and 0.75
  // midway between green and blue.
  c.evaluate(0.25f);
  EXPECT_NEAR(c.value.x, 0.5f, 1e-5f);
  EXPECT_NEAR(c.value.y, 0.5f, 1e-5f);
  c.evaluate(0.75f);
  EXPECT_NEAR(c.value.y, 0.5f, 1e-5f);
  EXPECT_NEAR(c.value.z, 0.5f, 1e-5f);

  ptest::install();  // the stream gives 0.5
  IntTimeCurve m;
  m.orVal = 10;
  m.random = 0.5f;  // base = int(10 x (1 - 0.5 x 0.5)) = 7
  setKeys(m, {{0, 1}, {1, 0.5f}});
  m.reset();
  m.evaluate(0.5f);
  EXPECT_EQ(m.value, 5);  // int(0.75 x 7)
  RandomValue r;
  r.orVal = 2.0f;
  r.random = 1.0f;
  // By the rule shown above, 2 x (1 - 1 x 0.5) = 1.
  r.randomize();
  EXPECT_FLOAT_EQ(r.value, 1.0f);
}

}  // namespace
