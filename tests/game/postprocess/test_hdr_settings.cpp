// Settings files of the HDR stage's members: what a missing attribute becomes, the
// spellings the files use, saves that read back, the ambient-occlusion kernel and the
// god rays' fading with the viewing direction, all on the processor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/Log.h"
#include "game/postprocess/Bloom.h"
#include "game/postprocess/DOF.h"
#include "game/postprocess/GodRays.h"
#include "game/postprocess/SSAO.h"
#include "game/postprocess/Shadows.h"
#include "game/postprocess/Vigneting.h"
#include "game/render/DefferedRenderProperties.h"

namespace {

// Fixture that gives each test a fresh temporary directory, so the files one test writes are never
// read by another; write and path both name files inside it.
class HdrSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array
    // rather than a string literal; a null result means no directory exists and the test stops.
    char tmpl[] = "/tmp/nerith_hdrset_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // Removes the directory and everything written into it, including side files such as the ambient
  // occlusion's binary kernel.
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string write(const std::string& name, const std::string& body) {
    const std::string p = path(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path reaches a loader.
    std::ofstream(p) << body;
    return p;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

TEST_F(HdrSettings, MissingAttributesFollowEachMembersRule) {
  // Vignetting: a file without a colour gives black, not the red of a fresh object.
  Vigneting v;
  // The fresh object's red and the strength of 9 set below are both replaced by the loader's own
  // values (0 and 2.5), so a vignetting file resets what it leaves out.
  EXPECT_NEAR(v.vigneting_color[0], 103.0f / 255.0f, 1e-6f);
  v.vigneting_strenght = 9.0f;
  ASSERT_TRUE(v.SerializerWrapper::load(write("v.xml", "<vigneting><properties /></vigneting>")));
  EXPECT_EQ(v.vigneting_color[0], 0.0f);
  EXPECT_EQ(v.vigneting_strenght, 2.5f);

  // Depth of field: distances and technique go back to the file defaults, not the object's.
  DOF dof;
  // The object's defaults of 0.001 and -1 differ from what a partial file gives: only minDistance
  // comes from the file, and maxDistance, exponencialFactor and the technique take the loader's
  // defaults of 250, 5 and tech_dof_generate.
  EXPECT_EQ(dof.minDistance, 0.001f);
  EXPECT_EQ(dof.dofFactor, -1.0f);
  ASSERT_TRUE(dof.SerializerWrapper::load(write("d.xml", "<dof><properties minDistance=\"12\" /></dof>")));
  EXPECT_EQ(dof.minDistance, 12.0f);
  EXPECT_EQ(dof.maxDistance, 250.0f);
  EXPECT_EQ(dof.exponencialFactor, 5.0f);
  EXPECT_EQ(dof.blur.technique, "tech_dof_generate");

  // Shadows and bloom keep what they hold; the self-shadow floor is not in the file at all.
  Shadows s;
  // Unlike vignetting and depth of field, a value set before loading survives a file that omits
  // it; the file's 0.9 for the self-shadow floor is not read, so that field stays at 0.35.
  s.shadow_contrast_power = 3.0f;
  ASSERT_TRUE(s.SerializerWrapper::load(write(
      "s.xml", "<shadows><properties min_ao_intensity=\"0.4\" min_character_self_shadow_intensity=\"0.9\" /></shadows>")));
  EXPECT_EQ(s.min_ao_intensity, 0.4f);
  EXPECT_EQ(s.shadow_contrast_power, 3.0f);
  EXPECT_EQ(s.shadow_color[0], 1.0f);
  EXPECT_EQ(s.min_character_self_shadow_intensity, 0.35f);
  EXPECT_EQ(s.blur.technique, "tech_bilateral_blur");
  EXPECT_EQ(s.blur.closenessScale, 1000.0f);

  Bloom b;
  EXPECT_EQ(b.blurParamsDownscale[2].rho, 8.0f);
  // Set before loading to show that bloom, like shadows, keeps a value its file does not mention.
  b.bloom_threshold = 7.0f;
  ASSERT_TRUE(b.SerializerWrapper::load(
      write("b.xml", "<bloom><properties bloom_scale=\"3.7\" blurParamsDownscale1.rho=\"2.5\" "
                     "blurParamsDownscale2.blur_kernel_size=\"9.9\" weightsMerge0=\"0 1\" /></bloom>")));
  // Integer fields truncate their text: "3.7" gives a bloom_scale of 3 and "9.9" gives a kernel
  // size of 9.
  EXPECT_EQ(b.bloom_scale, 3);
  EXPECT_EQ(b.bloom_threshold, 7.0f);
  // An indexed attribute name such as blurParamsDownscale1.rho reaches only that entry, so entry 0
  // keeps its rho of 8.
  EXPECT_EQ(b.blurParamsDownscale[1].rho, 2.5f);
  EXPECT_EQ(b.blurParamsDownscale[0].rho, 8.0f);
  EXPECT_EQ(b.blurParamsDownscale[2].kernelSize, 9);
  // The two numbers of weightsMerge0 are expected in weightsMerge[0][0] and weightsMerge[1][0], so
  // the digit in the name picks the second index.
  EXPECT_EQ(b.weightsMerge[0][0], 0.0f);
  EXPECT_EQ(b.weightsMerge[1][0], 1.0f);
}

TEST_F(HdrSettings, SsaoKernelElementsSetTheSizeAndOnlyTheFirst36AreKept) {
  std::string body = "<ssao><properties ssao_radius=\"0.5\" />";
  for (int i = 0; i < 40; ++i) body += "<kernel kernel=\"" + std::to_string(i) + " 0 1\" />";
  body += "</ssao>";
  // Lets the once-only warning be printed in this test even if an earlier test already triggered
  // it.
  Log::resetOnce();
  SSAO ssao;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ssao.SerializerWrapper::load(write("k.xml", body)));
  const std::string said = testing::internal::GetCapturedStderr();
  // Forty kernel elements arrive, but only 36 are stored and kernelSize follows that count; entry
  // 35 holds the 36th element's first number, 35.
  EXPECT_EQ(ssao.kernelSize, 36.0f);
  EXPECT_EQ(ssao.kernel[35][0], 35.0f);
  EXPECT_EQ(ssao.ssao_radius, 0.5f);
  EXPECT_NE(said.find("first 36 are kept"), std::string::npos) << said;
  // Looks for a second occurrence after the first to check that the warning appears only once.
  EXPECT_EQ(said.find("first 36", said.find("first 36") + 1), std::string::npos) << "said more than once";

  // A "properties" element after the kernel starts it again.
  ASSERT_TRUE(ssao.SerializerWrapper::load(
      write("k2.xml", "<ssao><kernel kernel=\"1 2 3\" /><properties /><kernel kernel=\"4 5 6\" /></ssao>")));
  // The second "properties" element resets the count, so only the last kernel element remains:
  // size 1, with first entry 4.
  EXPECT_EQ(ssao.kernelSize, 1.0f);
  EXPECT_EQ(ssao.kernel[0][0], 4.0f);
}

TEST_F(HdrSettings, SsaoKernelGathersTowardsTheCentreWithFallingWeights) {
  SSAO ssao;
  ssao.kernelSize = 8.0f;
  ssao.generateKernel();
  for (int i = 0; i < 8; ++i) {
    // Entry i has length 0.1 + 0.9 (i/8)^2 and weight 1 minus that length; for example i = 0 gives
    // 0.1 and 0.9.
    const float s = (float(i) / 8.0f) * (float(i) / 8.0f);
    const float scale = 0.1f + 0.9f * s;
    const float* k = ssao.kernel[i];
    EXPECT_NEAR(std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]), scale, 1e-5f) << i;
    EXPECT_GE(k[2], 0.0f) << "entry " << i << " leaves the hemisphere";
    EXPECT_NEAR(ssao.kernelWeights[i], 1.0f - scale, 1e-6f);
  }
  // For i = 7: (7/8)^2 = 0.765625, the scale is 0.1 + 0.6890625 = 0.7890625, and the weight is 1 -
  // 0.7890625 = 0.2109375.
  EXPECT_NEAR(ssao.kernelWeights[7], 0.2109375f, 1e-6f);
}

TEST_F(HdrSettings, SavedFilesReadBackToTheSameValues) {
  Vigneting v;
  v.vigneting_color[1] = 0.3f;
  v.vigneting_strenght = 1.75f;
  v.save(path("v_out.xml"));
  Vigneting vBack;
  ASSERT_TRUE(vBack.SerializerWrapper::load(path("v_out.xml")));
  EXPECT_EQ(vBack.vigneting_color[1], 0.3f);
  EXPECT_EQ(vBack.vigneting_strenght, 1.75f);

  Bloom b;
  b.bloom_scale = 4;
  b.bright_pass_offset = 3.5f;
  b.blurParamsDownscale[2].multiplier = 1.25f;
  b.weightsMerge[1][1] = 0.5f;
  b.save(path("b_out.xml"));
  Bloom bBack;
  ASSERT_TRUE(bBack.SerializerWrapper::load(path("b_out.xml")));
  EXPECT_EQ(bBack.bloom_scale, 4);
  EXPECT_EQ(bBack.bright_pass_offset, 3.5f);
  EXPECT_EQ(bBack.blurParamsDownscale[2].multiplier, 1.25f);
  EXPECT_EQ(bBack.weightsMerge[1][1], 0.5f);

  Shadows s;
  s.shadow_color[2] = 0.6f;
  s.shadow_contrast_reference = 0.2f;
  s.save(path("s_out.xml"));
  Shadows sBack;
  ASSERT_TRUE(sBack.SerializerWrapper::load(path("s_out.xml")));
  EXPECT_EQ(sBack.shadow_color[2], 0.6f);
  EXPECT_EQ(sBack.shadow_contrast_reference, 0.2f);

  DOF d;
  d.minDistance = 3.0f;
  d.maxDistance = 33.0f;
  d.exponencialFactor = 0.5f;
  d.blur.technique = "tech_gaussian_blur";
  d.save(path("d_out.xml"));
  DOF dBack;
  ASSERT_TRUE(dBack.SerializerWrapper::load(path("d_out.xml")));
  EXPECT_EQ(dBack.maxDistance, 33.0f);
  EXPECT_EQ(dBack.exponencialFactor, 0.5f);
  EXPECT_EQ(dBack.blur.technique, "tech_gaussian_blur");

  // The ambient occlusion writes its kernel twice: as text, and as 4-byte floats beside it.
  SSAO ssao;
  // The kernel is copied in by hand rather than generated, so the exact values written can be
  // compared after reading back.
  ssao.kernelSize = 2.0f;
  ssao.ssao_power = 3.0f;
  const float k[2][3] = {{0.1f, -0.2f, 0.3f}, {0.5f, 0.25f, 0.125f}};
  std::memcpy(ssao.kernel, k, sizeof k);
  ssao.save(path("ssao_out.xml"));
  SSAO ssaoBack;
  ASSERT_TRUE(ssaoBack.SerializerWrapper::load(path("ssao_out.xml")));
  EXPECT_EQ(ssaoBack.kernelSize, 2.0f);
  EXPECT_EQ(ssaoBack.ssao_power, 3.0f);
  EXPECT_EQ(ssaoBack.kernel[0][1], -0.2f);
  EXPECT_EQ(ssaoBack.kernel[1][2], 0.125f);
  // The binary file is named ssao.kernel and sits beside the XML in the same directory; it holds
  // the count followed by three floats per entry, 1 + 2*3 = 7 values.
  std::ifstream bin(path("ssao.kernel"), std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4u * 7u);
  std::vector<float> values(7);
  for (size_t i = 0; i < 7; ++i) {
    // The bytes are assembled as little-endian here, so the check does not depend on the host's
    // byte order.
    const uint32_t bits = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                          uint32_t(bytes[4 * i + 3]) << 24;
    std::memcpy(&values[i], &bits, 4);
  }
  EXPECT_EQ(values, (std::vector<float>{2.0f, 0.1f, -0.2f, 0.3f, 0.5f, 0.25f, 0.125f}));
}

TEST_F(HdrSettings, ShippedFilesLoadWithTheNamesTheMembersRead) {
  // Every member's file is in data/render/ and parses; the deferred renderer's holds its defaults.
  DefferedRenderProperties deferred;
  // These paths are relative, so the test only passes when run from the directory that contains
  // data/render.
  ASSERT_TRUE(deferred.load("data/render/deferred_render_properties.xml"));
  EXPECT_EQ(deferred.specular_itensity, 5.2f);
  EXPECT_EQ(deferred.maxSunLight, 1.0f);
  Vigneting v;
  Bloom b;
  Shadows s;
  DOF d;
  SSAO ssao;
  EXPECT_TRUE(v.SerializerWrapper::load("data/render/vigneting.xml"));
  EXPECT_TRUE(b.SerializerWrapper::load("data/render/bloom.xml"));
  EXPECT_TRUE(s.SerializerWrapper::load("data/render/shadows.xml"));
  EXPECT_TRUE(d.SerializerWrapper::load("data/render/dof.xml"));
  EXPECT_TRUE(ssao.SerializerWrapper::load("data/render/ssao.xml"));
  EXPECT_GT(ssao.kernelSize, 0.0f);
  EXPECT_NE(ssao.kernelSize, 16.0f) << "a 16-entry file keeps zero weights";
}

TEST(GodRayFactor, FadesWithTheSquareOfFacingTheSunOverMaxAttenuation) {
  const Vector3 down(0.0f, -1.0f, 0.0f);  // the light shines downwards: the sun is above
  struct Case {
    Vector3 front;
    float maxAttenuation, factor;
  } cases[] = {
      {Vector3(0.0f, 1.0f, 0.0f), 0.25f, 1.0f},                    // straight at the sun
      {Vector3(0.0f, -1.0f, 0.0f), 0.25f, 0.0f},                   // facing away
      {Vector3(1.0f, 0.0f, 0.0f), 0.25f, 0.0f},                    // at right angles
      {Vector3(0.0f, 1.0f, 1.7320508f), 0.25f, 1.0f},              // 60 degrees: f^2 = 0.25
      {Vector3(0.0f, 1.0f, 3.0f), 0.25f, 0.1f / 0.25f},            // f^2 = 1/10
      {Vector3(0.0f, 1.0f, 1.0f), 1.0f, 0.5f},                     // no attenuation: f^2
  };
  // The expected values fit min(1, max(0, f)^2 / maxAttenuation), where f is the cosine between
  // the view and the reversed light direction. At 60 degrees f^2 = 0.25 and 0.25 / 0.25 = 1. For
  // (0, 1, 3), f^2 = 1/10, giving 0.4. Looking straight at the sun, 1 / 0.25 is capped at 1.
  // Facing away gives 0, so a negative cosine is cut off before it is squared.
  for (const Case& c : cases)
    EXPECT_NEAR(GodRays::rayFactor(down, c.front, c.maxAttenuation), c.factor, 1e-5f)
        << c.front.x << " " << c.front.y << " " << c.front.z;
}

}  // namespace
