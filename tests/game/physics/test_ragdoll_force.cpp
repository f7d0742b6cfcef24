// Hit forces for ragdolls: the smash falloff and the dash push, their file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game/physics/RagdollForceParams.h"

namespace {

// A tolerance of 1e-3, since the expected forces are in the tens.
void expectVec(const Vector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-3f);
  EXPECT_NEAR(v.y, y, 1e-3f);
  EXPECT_NEAR(v.z, z, 1e-3f);
}

// The expected values fit f = 1 - (d / 10)^power clamped at 0, where d is the horizontal distance
// from the source and 10 is the default smashMaxDistance. The push is 70·f along the horizontal
// direction and the lift is 100·f, but never below 50. For example, power 2 at d = 5 gives f =
// 0.75, so z = -52.5 and y = 75. The target's height never changes the lift.
TEST(RagdollForce, SmashFadesWithHorizontalDistanceAndKeepsItsLift) {
  RagdollForceParams p;
  const Vector3 source(1, 5, 1);
  struct Case {
    const char* what;
    float power;
    Vector3 target;
    Vector3 expected;
  } cases[] = {
      {"half way", 1, Vector3(6, 0, 1), Vector3(35, 50, 0)},
      {"at the limit", 1, Vector3(1, -3, 11), Vector3(0, 50, 0)},
      {"beyond", 1, Vector3(-30, 0, 1), Vector3(0, 50, 0)},
      {"power 2 half way", 2, Vector3(1, 9, -4), Vector3(0, 75, -52.5f)},
      {"close, diagonal", 1, Vector3(4, 40, 5), Vector3(70 * 0.5f * 0.6f, 50, 70 * 0.5f * 0.8f)},
      {"straight above", 1, Vector3(1, 20, 1), Vector3(0, 100, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.smashPower = c.power;
    const Vector3 f = p.computeSmashForce(c.target, source);
    // Straight above, there is no horizontal direction to normalise, yet the force must still come
    // out finite.
    ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
    expectVec(f, c.expected.x, c.expected.y, c.expected.z);
  }
}

// The first argument is the body and the second the player: an offset of (3, 4) gives the unit
// direction (0.6, 0.8). The push stays 70 at any range (300 units away still gives 70), heights
// are ignored, and with no horizontal offset only the lift of 100 remains.
TEST(RagdollForce, DashPushesAwayFromThePlayerWithAFixedLift) {
  RagdollForceParams p;
  expectVec(p.computeDashForceFrom(Vector3(3, 10, 4), Vector3(0, -7, 0)), 70 * 0.6f, 100, 70 * 0.8f);
  expectVec(p.computeDashForceFrom(Vector3(300, 0, 0), Vector3(0, 0, 0)), 70, 100, 0);
  expectVec(p.computeDashForceFrom(Vector3(2, 3, 2), Vector3(2, 0, 2)), 0, 100, 0);
}

// Attributes the file leaves out keep their defaults, and save followed by load gives back the
// changed values.
TEST(RagdollForce, APartialFileChangesWhatItNamesAndSavesBackTheSame) {
  RagdollForceParams p;
  std::istringstream in("<ragdoll_force_params><properties smashPower='2'/></ragdoll_force_params>");
  ASSERT_TRUE(p.xmlParseStream(in, "test"));
  EXPECT_FLOAT_EQ(p.smashPower, 2.0f);
  EXPECT_FLOAT_EQ(p.smashMaxDistance, 10.0f);
  EXPECT_FLOAT_EQ(p.smashForceXZFactor, 70.0f);
  EXPECT_FLOAT_EQ(p.smashForceYFactor, 100.0f);
  EXPECT_FLOAT_EQ(p.dashForceXZFactor, 70.0f);
  EXPECT_FLOAT_EQ(p.dashForceYFactor, 100.0f);

  const std::string path = testing::TempDir() + "ragdoll_force_params.xml";
  p.smashMaxDistance = 12.5f;
  p.dashForceYFactor = 80.0f;
  p.save(path);
  RagdollForceParams back;
  ASSERT_TRUE(back.load(path));
  EXPECT_FLOAT_EQ(back.smashPower, 2.0f);
  EXPECT_FLOAT_EQ(back.smashMaxDistance, 12.5f);
  EXPECT_FLOAT_EQ(back.dashForceYFactor, 80.0f);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<ragdoll_force_params>"), std::string::npos);
  EXPECT_EQ(text.find("smashMinLift"), std::string::npos);

  RagdollForceParams sample;
  // Unlike RagdollDescription::load, this load takes a full path.
  EXPECT_TRUE(sample.load("data/gameplay/ragdoll_force_params.xml"));
}

}  // namespace
