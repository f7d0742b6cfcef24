// Ragdoll description files: what each attribute gives, with its precedence and
// default rules, on small files (broken ones included), and the sample files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/physics/RagdollDescription.h"

namespace {

// Runs the XML parser on an in-memory string, with "test" as the stream's name; most tests ignore
// the returned flag and check only what was filed.
bool parse(RagdollDescription& d, const std::string& text) {
  std::istringstream in(text);
  return d.xmlParseStream(in, "test");
}

// Compares component by component, so q and -q count as different: an expected value must carry
// the sign the parser produces.
void expectQuat(const D3DXQUATERNION& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-5f);
  EXPECT_NEAR(q.y, y, 1e-5f);
  EXPECT_NEAR(q.z, z, 1e-5f);
  EXPECT_NEAR(q.w, w, 1e-5f);
}

TEST(RagdollDescription, BoneAttributesFollowTheirPrecedenceAndDefaults) {
  // The first bone's axis (0,0,2) normalises to (0,0,1) and its angle is pi/2, so its half angle
  // pi/4 gives the quaternion (0, 0, h, h), where h is about 0.7071.
  const float h = std::sqrt(0.5f);
  RagdollDescription d;
  parse(d,
      "<r>"
      // A non-zero axis wins; the axis is normalised; "orientation" is not read.
      "<ragdollBone name='axis' axis='0 0 2' angle='1.5707963' orientation='1 2 3 4' pos='1 2'/>"
      // A zero axis takes the orientation as stored, not normalised.
      "<ragdollBone name='stored' axis='0 0 0' angle='3' orientation='1 2 3 4' capsule_radius='0.2'"
      " capsule_height='0.5'><mappedAnimBone name='first'/><mappedAnimBone name='second'/></ragdollBone>"
      // Neither: the identity; no sizes: -999.
      "<ragdollBone name='bare'/>"
      "</r>");
  ASSERT_EQ(d.bones.size(), 3u);
  const RagdollBoneDescription& axis = d.bones.at("axis");
  expectQuat(axis.orientation, 0, 0, h, h);
  EXPECT_EQ(axis.pos, Vector3(1, 2, 0));  // missing components stay 0
  const RagdollBoneDescription& stored = d.bones.at("stored");
  // This quaternion has length sqrt(30), yet it comes back unscaled.
  expectQuat(stored.orientation, 1, 2, 3, 4);
  EXPECT_EQ(stored.mappedAnimBone, "second");  // a later element replaces an earlier one
  EXPECT_FLOAT_EQ(stored.capsuleRadius, 0.2f);
  EXPECT_FLOAT_EQ(stored.capsuleHeight, 0.5f);
  const RagdollBoneDescription& bare = d.bones.at("bare");
  expectQuat(bare.orientation, 0, 0, 0, 1);
  EXPECT_EQ(bare.mappedAnimBone, "");
  // -999 is the sentinel for a size the file leaves out; a bone with no capsule attributes still
  // gets an entry.
  EXPECT_FLOAT_EQ(bare.capsuleRadius, -999.0f);
  EXPECT_FLOAT_EQ(bare.capsuleHeight, -999.0f);
}

// limit fills limit.x, .y and .z in order, and the softness copies its first value: '0.5 0.5 0.2'
// gives softness 0.5, and '1.2' gives (1.2, 0, 0) with softness 1.2. With no limit the vector is
// zero and the softness is 1.
TEST(RagdollDescription, JointLimitAndSoftnessComeFromOneAttribute) {
  RagdollDescription d;
  parse(d,
      "<r>"
      "<joint name='three' type='hingeC' ragdollBoneA='a' ragdollBoneB='b' limit='0.5 0.5 0.2'"
      " localA='1 0 0' axisA='0 1 0' angleA='3.1415927' localB='0 -1 0' orientationB='0 0 1 0'/>"
      "<joint name='one' limit='1.2'/>"
      "<joint name='none'/>"
      "</r>");
  struct Case {
    const char* name;
    Vector3 limit;
    float softness;
  } cases[] = {{"three", Vector3(0.5f, 0.5f, 0.2f), 0.5f}, {"one", Vector3(1.2f, 0, 0), 1.2f}, {"none", Vector3(), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RagdollJointDescription& j = d.joints.at(c.name);
    EXPECT_NEAR(j.limit.x, c.limit.x, 1e-6f);
    EXPECT_NEAR(j.limit.y, c.limit.y, 1e-6f);
    EXPECT_NEAR(j.limit.z, c.limit.z, 1e-6f);
    EXPECT_FLOAT_EQ(j.limitSoftness, c.softness);
  }
  const RagdollJointDescription& j = d.joints.at("three");
  EXPECT_EQ(j.type, "hingeC");
  EXPECT_EQ(j.ragdollBoneA, "a");
  EXPECT_EQ(j.ragdollBoneB, "b");
  EXPECT_EQ(j.localA, Vector3(1, 0, 0));
  // angleA is pi about axisA (0,1,0); the half angle pi/2 gives (0, 1, 0, cos(pi/2)), whose w is
  // within 1e-5 of 0.
  expectQuat(j.orientationA, 0, 1, 0, 0);
  EXPECT_EQ(j.localB, Vector3(0, -1, 0));
  expectQuat(j.orientationB, 0, 0, 1, 0);
  // A joint with only a name still gets an entry, with an empty type and the identity orientation.
  EXPECT_EQ(d.joints.at("none").type, "");
  expectQuat(d.joints.at("none").orientationA, 0, 0, 0, 1);
}

// Names sort by byte value: the space (0x20) after "Bip001" sorts before any letter, and L < R <
// S. The second "Bip001 Spine" (radius 2) and the second "j" (limit 2) are dropped. The stray
// mappedAnimBone and the unknown element add no bone.
TEST(RagdollDescription, TablesKeepTheFirstOfANameInByteOrder) {
  RagdollDescription d;
  parse(d,
      "<r><ragdollBone name='Bip001 Spine' capsule_radius='1'/><ragdollBone name='Bip001 R Calf'/>"
      "<ragdollBone name='Bip001'/><ragdollBone name='Bip001 L Calf'/><ragdollBone name='Bip001 Spine' "
      "capsule_radius='2'/><mappedAnimBone name='stray'/><other name='x'/>"
      "<joint name='j' limit='1'/><joint name='j' limit='2'/></r>");
  std::vector<std::string> order;
  for (const auto& entry : d.bones) order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<std::string>{"Bip001", "Bip001 L Calf", "Bip001 R Calf", "Bip001 Spine"}));
  EXPECT_FLOAT_EQ(d.bones.at("Bip001 Spine").capsuleRadius, 1.0f);
  EXPECT_FLOAT_EQ(d.joints.at("j").limit.x, 1.0f);
}

TEST(RagdollDescription, BrokenFilesKeepWhatWasFiledBeforeTheFault) {
  RagdollDescription d;
  // The text stops inside an unclosed bone: the bone closed before it is filed, but the open bone
  // and the joint inside it are not.
  EXPECT_FALSE(parse(d, "<r><ragdollBone name='done'/><ragdollBone name='open'><joint name='j'>"));
  EXPECT_EQ(d.bones.size(), 1u);
  EXPECT_EQ(d.bones.count("done"), 1u);
  EXPECT_TRUE(d.joints.empty());

  RagdollDescription missing;
  // load takes a bare name and looks under data/ragdolls/ with an .xml suffix; the error text
  // carries the full path it tried.
  EXPECT_FALSE(missing.load("no_such_ragdoll"));
  EXPECT_NE(missing.getErrorText().find("data/ragdolls/no_such_ragdoll.xml"), std::string::npos);
  EXPECT_TRUE(missing.bones.empty());
}

// Each sample loads and holds the five listed bones. Every bone has a positive capsule radius and
// a mapped animation bone, and every joint names filed bones at both ends.
TEST(RagdollDescription, SampleFilesNameTheBodiesTheControllerReads) {
  for (const char* name : {"hun", "po", "guardian"}) {
    SCOPED_TRACE(name);
    RagdollDescription d;
    ASSERT_TRUE(d.load(name)) << d.getErrorText();
    for (const char* bone : {"Bip001", "Bip001 Spine", "Bip001 Head", "Bip001 L UpperArm", "Bip001 R UpperArm"})
      EXPECT_EQ(d.bones.count(bone), 1u) << bone;
    for (const auto& entry : d.bones) {
      EXPECT_GT(entry.second.capsuleRadius, 0.0f) << entry.first;
      EXPECT_FALSE(entry.second.mappedAnimBone.empty()) << entry.first;
    }
    for (const auto& entry : d.joints) {
      EXPECT_EQ(d.bones.count(entry.second.ragdollBoneA), 1u) << entry.first;
      EXPECT_EQ(d.bones.count(entry.second.ragdollBoneB), 1u) << entry.first;
    }
  }
}

}  // namespace
