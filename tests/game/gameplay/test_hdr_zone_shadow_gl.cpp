// The lighting zones' shadow floor on real Mesa: a wall in full shadow, composed by the HDR
// stage's pre-forward pass, is as light as the floor of the zone the player is in, and the
// default zone is the level's own floor (data/render/shadows.xml).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/HDRControllers.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderTexture.h"
#include "game/render/RenderUtils.h"
#include "game/render/TextureManager.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kW = 32, kH = 16;

class HdrZoneShadowGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kW, kH, dev, fx));
    dev->SetDepthStencilSurface(nullptr);
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
    RenderTextureUtils::get().load();
    PostProcessManager::get().getHdrChain().init();  // the level's shadow settings
    // The wall ten units ahead (a depth fraction of about 0.1 as the G-buffer packs it)
    // everywhere, grey in the lit frame; the fog off.
    gDepth.upload(std::vector<uint32_t>(kW * kH, 0x00190000u).data(), kW, kW, kH);
    lit.upload(std::vector<uint32_t>(kW * kH, 0xFFC8C8C8u).data(), kW, kW, kH);
    out.create(kW, kH, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
  }
  void TearDown() override {
    GameplayManager::get().clear();
    EventDispatcher::get().clear();
    gDepth.release();
    lit.release();
    out.release();
    PostProcessManager::get().releaseDeviceResources();
    TextureManager::get().releaseAll();
    mainEffect = nullptr;
    if (fx) fx->Release();
    d3dDevice = nullptr;
    if (dev) dev->Release();
  }

  // The red channel (0..255) of the lit grey in full shadow, composed as the HDR stage does.
  int shadedRed() {
    Shadows& shadows = PostProcessManager::get().getHdrChain().getShadows();
    // The sun hidden everywhere, no occlusion.
    shadows.getShadowScene()->clearToColor(0xFF00FF00u);
    shadows.setShaderParams();  // as every frame's shadow generation does
    shadows.bind();
    fx->SetFloat(fx->GetParameterByName(nullptr, "fog_intensity"), 0.0f);
    fx->SetFloat(fx->GetParameterByName(nullptr, "fog_intensity_y"), 0.0f);
    fx->SetFloat(fx->GetParameterByName(nullptr, "camera_zfar"), 100.0f);
    fx->SetTexture(fx->GetParameterByName(nullptr, "texture_world_pos_gbuffer"), gDepth.getTexture());
    fx->SetTexture(fx->GetParameterByName(nullptr, "texture_diffuse"), lit.getTexture());
    fx->CommitChanges();
    EXPECT_TRUE(drawIntoTarget(fx, fx->GetTechniqueByName("tech_pre_forward_filter_final_pass"), &out));
    return int((gfxtest::argbAt(out.surface, kW / 2, kH / 2) >> 16) & 0xFF);
  }
  // What full shadow leaves of 200 with the shipped tint's red and a floor.
  static float expectedRed(float tintRed, float floor) { return 200.0f * (tintRed + (1.0f - tintRed) * floor); }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  RenderTexture gDepth, lit, out;
};

}  // namespace

TEST_F(HdrZoneShadowGL, TheZonesShadowFloorLightensFullShadowAndTheDefaultZoneGivesTheLevelsBack) {
  const Shadows& shadows = PostProcessManager::get().getHdrChain().getShadows();
  const float tint = shadows.shadow_color[0], levels = shadows.min_shadow_intensity;
  ASSERT_LT(tint, 0.9f);
  ASSERT_GT(levels, 0.0f);
  const int before = shadedRed();
  EXPECT_NEAR(before, expectedRed(tint, levels), 2.0f);

  HDRSceneController zones;
  zones.init();
  zones.onSceneLoaded();
  EXPECT_FLOAT_EQ(zones.defaultZone.minShadowIntensity, levels) << "the default zone is not the level's floor";
  zones.dark.duration = 1.0f;
  zones.dark.minShadowIntensity = 0.6f;
  zones.enterDarkZone();
  GameTimer::get().delta = 0.5f;
  zones.update();
  const int halfway = shadedRed();
  EXPECT_GT(halfway, before + 10);
  zones.update();
  EXPECT_NEAR(shadedRed(), expectedRed(tint, 0.6f), 2.0f);

  zones.enterDefaultZone();
  for (int i = 0; i < 4; ++i) zones.update();
  EXPECT_NEAR(shadedRed(), before, 1);
}
