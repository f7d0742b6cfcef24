/*
 * Tests TimeCurve, a value orVal scaled by a piecewise-linear strength over eight (time, strength)
 * keys with an optional random reduction, and VectorTimeCurve, which scales every component by the
 * strength. reset must run before evaluate: it decides enabled and sets the starting value, and
 * evaluate then moves its segment only forward. A SerializerWrapper subclass writes curves as
 * attributes and reads them back, and a curve read from an element without its attributes takes
 * file defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/core/AttributeMap.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"

namespace {

// Fills keys from index 0 in order; keys not given keep their constructed values.
TimeCurve curveWith(float orVal, float random, std::initializer_list<TimeCurve::Key> keys) {
  TimeCurve c;
  c.orVal = orVal;
  c.random = random;
  int k = 0;
  for (const TimeCurve::Key& key : keys) c.strengths[k++] = key;
  return c;
}

TEST(TimeCurve, StrengthsSummingToEightSwitchTheCurveOff) {
  struct Case {
    float s0, s1;
    bool on;
  };
  // The remaining six strengths stay 1.
  const Case cases[] = {{1, 1, false}, {0, 2, false}, {0, 1, true}};
  for (const Case& c : cases) {
    TimeCurve curve = curveWith(3.0f, 0.5f, {{0.0f, c.s0}, {0.5f, c.s1}});
    curve.reset();
    EXPECT_EQ(curve.enabled, c.on) << c.s0 << " " << c.s1;
    if (!c.on) {
      for (float t : {0.0f, 0.3f, 1.0f}) {
        curve.evaluate(t);
        EXPECT_EQ(curve.value, 3.0f);
      }
    }
  }
}

TEST(TimeCurve, ValuesAlongTheKeysAndBackwardsAfterAdvancing) {
  // Keys (0,0), (0.5,1), (1,0) with orVal 2: t = 0.25 gives strength 0.5 and value 1, t = 0.75
  // also 0.5 and value 1, t = 1 gives 0; then t = 0.25 on the second segment's line gives strength
  // 1 + 0.25 / 0.5 = 1.5 and value 3.
  TimeCurve c = curveWith(2.0f, 0.0f, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
  c.reset();
  EXPECT_EQ(c.value, 0.0f);
  struct Step {
    float t, value;
  };
  // The segment only moves forward: 0.25 after 0.75 continues the second segment's line.
  const Step steps[] = {{0.25f, 1.0f}, {0.75f, 1.0f}, {1.0f, 0.0f}, {0.25f, 3.0f}};
  for (const Step& s : steps) {
    c.evaluate(s.t);
    EXPECT_FLOAT_EQ(c.value, s.value) << s.t;
  }
  // reset puts the segment back at the start, so 0.25 again gives 1.
  c.reset();
  c.evaluate(0.25f);
  EXPECT_FLOAT_EQ(c.value, 1.0f);
  // One call far beyond several keys passes all of them.
  TimeCurve far = curveWith(1.0f, 0.0f,
                            {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
  // Strength equals time on every key and orVal is 1, so 6.5 lies between keys 6 and 7 and gives
  // 6.5.
  far.reset();
  far.evaluate(6.5f);
  EXPECT_FLOAT_EQ(far.value, 6.5f);
}

TEST(TimeCurve, KeysSharingATimeStepInsteadOfDividingByZero) {
  // Keys 1 and 2 share 0.5 here; keys 3 to 7 share 1.0 (the last, strength 1, holds past it).
  TimeCurve c = curveWith(1.0f, 0.0f, {{0.0f, 0.0f}, {0.5f, 2.0f}, {0.5f, 4.0f}, {1.0f, 4.0f}});
  c.reset();
  // At 0.5 the strength is key 1's 2; at 0.75 it lies between (0.5,4) and (1.0,4), giving 4; at
  // 3.0, beyond every key, the last key's strength 1 holds.
  for (const auto& tv : {std::make_pair(0.5f, 2.0f), std::make_pair(0.75f, 4.0f), std::make_pair(3.0f, 1.0f)}) {
    c.evaluate(tv.first);
    EXPECT_FLOAT_EQ(c.value, tv.second) << tv.first;
  }
}

// At t = 0 the strength is 1, so with orVal 10 and random 0.5 each value must fall between 10 × (1
// − 0.5) = 5 and 10; every evaluate draws again, so the values must not all be equal.
TEST(TimeCurve, RandomDepthScalesDownWithinItsRange) {
  TimeCurve c = curveWith(10.0f, 0.5f, {{0.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}});
  c.reset();
  bool varied = false;
  float first = -1.0f;
  for (int i = 0; i < 50; ++i) {
    c.evaluate(0.0f);
    EXPECT_GE(c.value, 5.0f);
    EXPECT_LE(c.value, 10.0f);
    if (first >= 0.0f && c.value != first) varied = true;
    first = c.value;
  }
  EXPECT_TRUE(varied);
}

// Writes curves into one element and reads them back through the same attributes.
class CurveFile : public SerializerWrapper {
 public:
  // The count argument sets how many keys are read under each attribute prefix; the same prefixes
  // and counts are used in save.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override {
    if (elem != "properties") return;
    four.read(atts, "smash.four", 4);
    eight.read(atts, "smashForceInTime", 8);
    vec.read(atts, "perParticleLife.acceleration", 4);
  }
  void onEndElement(const std::string&) override {}
  // No wrapping element here: "properties" is the root of the file.
  void save(const std::string& name) override {
    openFile(name);
    openElement("properties", true);
    four.write(*this, "smash.four", 4);
    eight.write(*this, "smashForceInTime", 8);
    vec.write(*this, "perParticleLife.acceleration", 4);
    closeElement();
    closeFile();
  }
  TimeCurve four, eight;
  VectorTimeCurve vec;
};

TEST(TimeCurve, XmlRoundTripAndAbsentAttributes) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_curve_round_trip.xml";
  CurveFile out;
  out.four = curveWith(8.0f, 0.25f, {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.35f, -0.35f}, {1.0f, 0.0f}});
  // Only four keys are written, so the reader's key 5 keeps its constructed time 1 and strength 1.
  out.four.strengths[5] = {0.7f, 9.0f};  // not stored: four keys only
  out.eight = curveWith(1.0f / 3.0f, 0.1f, {{0, 1}, {0.125f, 2}, {0.2f, 3}, {0.3f, 4}, {0.4f, 5}, {0.6f, 6},
                                            {0.8f, 7}, {0.9f, 8}});
  out.vec.orVal = Vector3(1.5f, -2.0f, 0.1f);
  out.vec.strengths[3] = {0.75f, 0.2f};
  out.save(path);

  CurveFile in;
  ASSERT_TRUE(in.load(path));
  EXPECT_EQ(in.four.orVal, 8.0f);
  EXPECT_EQ(in.four.random, 0.25f);
  EXPECT_EQ(in.four.strengths[2].strength, -0.35f);
  EXPECT_EQ(in.four.strengths[5].time, 1.0f);  // keeps its constructed values
  EXPECT_EQ(in.four.strengths[5].strength, 1.0f);
  EXPECT_EQ(in.eight.orVal, 1.0f / 3.0f);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(in.eight.strengths[k].time, out.eight.strengths[k].time) << k;
    EXPECT_EQ(in.eight.strengths[k].strength, out.eight.strengths[k].strength) << k;
  }
  EXPECT_EQ(in.vec.orVal, out.vec.orVal);
  EXPECT_EQ(in.vec.strengths[3].time, 0.75f);
  std::remove(path.c_str());

  // An element without the curve's attributes: file defaults, switched off at reset.
  AttributeMap empty;
  TimeCurve bare;
  bare.read(empty, "smashForceInTime", 8);
  const float times[8] = {0, 0.5f, 1, 1, 0, 0.5f, 1, 1};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(bare.strengths[k].time, times[k]) << k;
    EXPECT_EQ(bare.strengths[k].strength, 1.0f) << k;
  }
  bare.reset();
  bare.evaluate(0.4f);
  EXPECT_FALSE(bare.enabled);
  EXPECT_EQ(bare.value, 1.0f);
}

// Keys (0,0) and (1,1) plus six ones sum to 7, so the curve is on: reset gives strength 0 and a
// zero vector, t = 0.5 gives 0.5 and (1, −2, 0.5).
TEST(VectorTimeCurve, KeysScaleEveryComponent) {
  VectorTimeCurve v;
  v.orVal = Vector3(2.0f, -4.0f, 1.0f);
  v.strengths[0] = {0.0f, 0.0f};
  v.strengths[1] = {1.0f, 1.0f};
  v.reset();
  EXPECT_EQ(v.value, Vector3(0.0f, 0.0f, 0.0f));
  v.evaluate(0.5f);
  EXPECT_EQ(v.value, Vector3(1.0f, -2.0f, 0.5f));
}

}  // namespace
