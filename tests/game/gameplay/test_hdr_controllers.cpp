// The sky's tone-mapping fades and the player's lighting zones move the live
// settings of the HDR stage and the deferred lighting and give them back.
#include <gtest/gtest.h>

#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/HDRControllers.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/DeferredRenderer.h"

namespace {

HDRProperties& hdr() { return PostProcessManager::get().getHdrChain().getHdrProperties(); }

class HdrControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
    hdr().middleGray = 0.18f;
    hdr().scaleLum = 1.0f;
    hdr().minLuminance = 0.08f;
    hdr().godrays_pow = 1.0f;
    DefferedRenderProperties& lighting = DeferredRenderer::get().getProperties();
    lighting.minSunLight = 0.2f;
    lighting.maxSunLight = 0.9f;
  }
  void TearDown() override {
    EventDispatcher::get().clear();
    GameplayManager::get().clear();
  }
  static void frame(aicontroller& c, float dt) {
    GameTimer::get().delta = dt;
    c.update();
  }
};

}  // namespace

TEST_F(HdrControllers, TheWhiteFadeInLiftsTheMiddleGreyAndGivesItBackOneFrameAfterItsEnd) {
  HDREffectsController fades;
  fades.init();
  fades.fadeinDuration = 1.0f;
  fades.middleGrayOffset = TimeCurve();  // every strength 1: switched off by the reset, the base value counts
  fades.middleGrayOffset.orVal = 0.2f;
  fades.startWhiteFadein();
  frame(fades, 0.25f);
  EXPECT_NEAR(hdr().middleGray, 0.38f, 1e-6f);
  frame(fades, 0.5f);
  frame(fades, 0.5f);  // the fader reaches 1
  EXPECT_NEAR(hdr().middleGray, 0.38f, 1e-6f);
  frame(fades, 0.1f);
  EXPECT_FLOAT_EQ(hdr().middleGray, 0.18f);
  EXPECT_EQ(fades.getState(), "idleState");

  // A black fade of no length is over at once: the next frame restores the luminance scale.
  fades.blackFadeDuration = 0.0f;
  fades.scaleLumOffset.orVal = -0.5f;
  fades.startBlackFadein();
  frame(fades, 0.1f);
  EXPECT_FLOAT_EQ(hdr().scaleLum, 1.0f);
  EXPECT_EQ(fades.getState(), "idleState");

  // A frame a second, while the smoothed delta still says 1/100 s: the fade goes with the
  // time waited, half a second a frame at most, and is over after its one second.
  GameTimer::get().frameTime = 1.0f;
  fades.startWhiteFadein();
  frame(fades, 0.01f);
  EXPECT_NEAR(hdr().middleGray, 0.38f, 1e-6f);
  frame(fades, 0.01f);
  frame(fades, 0.01f);
  EXPECT_FLOAT_EQ(hdr().middleGray, 0.18f);
  EXPECT_EQ(fades.getState(), "idleState");

  // The black fade of a death lasts until the respawn, which waits on the game's clock: at a
  // frame a second with deltas of 0.2 s, its 2.2 s take eleven frames, dark to the last.
  fades.blackFadeDuration = 2.2f;
  fades.startBlackFadein();
  for (int i = 0; i < 10; ++i) {
    frame(fades, 0.2f);
    ASSERT_LT(hdr().scaleLum, 1.0f) << "the picture came back after " << i + 1 << " frames";
  }
  frame(fades, 0.2f);
  frame(fades, 0.2f);
  EXPECT_FLOAT_EQ(hdr().scaleLum, 1.0f);
  EXPECT_EQ(fades.getState(), "idleState");
  GameTimer::get().frameTime = 1.0f / 60.0f;
}

TEST_F(HdrControllers, ZonesReachTheirTargetsAndTheDefaultZoneIsTheLevelsOwn) {
  HDRSceneController zones;
  zones.init();
  zones.onSceneLoaded();  // the default zone: the values of this load
  zones.dark.duration = 1.0f;
  zones.dark.minSunLightIntensity = 0.1f;
  zones.dark.maxSunLightIntensity = 0.3f;
  zones.dark.minLuminance = 0.01f;
  zones.enterDarkZone();
  for (int i = 0; i < 4; ++i) frame(zones, 0.25f);
  const DefferedRenderProperties& lighting = DeferredRenderer::get().getProperties();
  EXPECT_FLOAT_EQ(lighting.minSunLight, 0.1f);
  EXPECT_FLOAT_EQ(lighting.maxSunLight, 0.3f);
  EXPECT_FLOAT_EQ(hdr().minLuminance, 0.01f);
  EXPECT_EQ(zones.getState(), "idleState");  // the last blend reached the targets

  zones.enterDefaultZone();
  frame(zones, 0.5f);
  EXPECT_GT(lighting.maxSunLight, 0.3f);
  EXPECT_LT(lighting.maxSunLight, 0.9f);
  for (int i = 0; i < 3; ++i) frame(zones, 0.5f);
  EXPECT_FLOAT_EQ(lighting.minSunLight, 0.2f);
  EXPECT_FLOAT_EQ(lighting.maxSunLight, 0.9f);
  EXPECT_FLOAT_EQ(hdr().minLuminance, 0.08f);

  // The panorama's first entry strengthens the god rays; other triggers do not.
  Event other(EventNames::TRIGGER_FIRST_ENTER);
  other.params["otherName"] = std::string("trigger_cave");
  EventDispatcher::get().sendEvent(other);
  EXPECT_FLOAT_EQ(hdr().godrays_pow, 1.0f);
  Event panorama(EventNames::TRIGGER_FIRST_ENTER);
  panorama.params["otherName"] = std::string("trigger_panorama");
  EventDispatcher::get().sendEvent(panorama);
  EXPECT_FLOAT_EQ(hdr().godrays_pow, 1.95f);
}
