// Menu resources by name and type, their lists, fades, the texture folder guard and particle groups.
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "tests/game/menu/MenuFixture.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace {

class MenuResourcesTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    MenuController& c = MenuController::get();
    MenuResource logo;
    logo.name = "logo";
    logo.alias = "logo_alias";
    logo.position = Vector3(5, 6, 0);
    logo.resolution = Vector3(640, 384, 0);
    MenuResource clip = logo;
    clip.name = "intro";
    clip.type = 1;
    c.definitions = {logo, clip};
    c.targetResolution = Vector3(1280, 768, 0);
  }
};

TEST_F(MenuResourcesTest, DefinitionsByNameAndTypeOverride) {
  MenuController& c = MenuController::get();
  struct Case {
    const char* name;
    int override;
    int type;
    const char* alias;
    float x;
  };
  const Case cases[] = {
      {"logo", -1, 0, "logo_alias", 5},      // defined type kept
      {"logo", 0, 0, "logo_alias", 5},       // 0 keeps it too
      {"logo", 2, 2, "logo_alias", 5},       // above 0 replaces it
      {"intro", 0, 1, "logo_alias", 5},      // a texture load keeps a defined video
      {"unknown", -1, 0, "unknown", 0},      // no definition: a texture of that name
      {"unknown", 1, 1, "unknown", 0},
  };
  for (const Case& k : cases) {
    MenuResource r;
    c.getDefinition(r, k.name, k.override);
    EXPECT_EQ(r.type, k.type) << k.name << " " << k.override;
    EXPECT_EQ(r.alias, k.alias) << k.name;
    EXPECT_FLOAT_EQ(r.position.x, k.x) << k.name;
    EXPECT_FLOAT_EQ(r.fade.value, 1.0f);
  }
  MenuResource r;
  c.getDefinition(r, "unknown", -1);
  EXPECT_EQ(r.resolution, c.targetResolution);
}

TEST_F(MenuResourcesTest, NameOperationsActOnTheLaterRecordAndRemovalsKeepTheRest) {
  MenuController& c = MenuController::get();
  EXPECT_TRUE(c.loadTextureByName("logo"));
  c.loadResourceByName("other");
  EXPECT_TRUE(c.loadTextureByName("logo"));
  ASSERT_EQ(c.getNumLoadedResources(), 3);
  c.setResourcePosition("logo", 100, 200);
  c.setResourceOffset("logo", 1, 2);
  c.setResourceResolution("logo", 320, 240);
  EXPECT_FLOAT_EQ(c.loaded[0].position.x, 5.0f);
  EXPECT_FLOAT_EQ(c.loaded[2].position.y, 200.0f);
  EXPECT_FLOAT_EQ(c.loaded[2].offset.y, 2.0f);
  EXPECT_FLOAT_EQ(c.loaded[2].resolution.x, 320.0f);
  c.setResourcePosition("absent", 1, 1);  // nothing loaded by that name: nothing happens

  c.removeResourceByName("logo");
  ASSERT_EQ(c.getNumLoadedResources(), 2);
  EXPECT_EQ(c.loaded[0].name, "logo");
  EXPECT_EQ(c.loaded[1].name, "other");
  c.popResource();
  EXPECT_EQ(c.getNumLoadedResources(), 1);
  c.loadTextureByName("other");
  c.removeResourceByNamePattern("");
  EXPECT_EQ(c.getNumLoadedResources(), 0);
  c.popResource();  // on an empty list: nothing
}

TEST_F(MenuResourcesTest, FadesInRangesChainsAndTheOverlay) {
  MenuController& c = MenuController::get();
  for (int i = 0; i < 3; ++i) c.loadTextureByName("logo");
  c.fadeoutInRange(-5, 99, 0.0f);  // clamped to the list
  for (const MenuResource& r : c.loaded) EXPECT_FLOAT_EQ(r.fade.value, 0.0f);
  c.fadeinInRange(2, 1, 0.0f);  // first >= last: nothing
  for (const MenuResource& r : c.loaded) EXPECT_FLOAT_EQ(r.fade.value, 0.0f);
  c.fadeinInRange(1, 2, 0.0f);
  EXPECT_FLOAT_EQ(c.loaded[1].fade.value, 1.0f);
  EXPECT_FLOAT_EQ(c.loaded[2].fade.value, 0.0f);

  // In then out: a 0 s fade-in shows 1 at once, its chained fade-out starts at the next update.
  MenuResource& last = c.loaded[2];
  c.fadeinoutResource("logo", 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(last.fade.value, 1.0f);
  last.update(0.25f);
  EXPECT_TRUE(last.fade.fadingOut);
  EXPECT_FLOAT_EQ(last.fade.value, 1.0f);
  last.update(0.25f);
  EXPECT_NEAR(last.fade.value, 0.75f, 1e-5f);

  c.loadFadeResource();
  EXPECT_FLOAT_EQ(c.fadeOverlay.fade.value, 0.0f);
  c.postProcessFadein(0.5f);
  EXPECT_FLOAT_EQ(c.fadeOverlay.fade.value, 0.0f);
  c.fadeOverlay.update(0.25f);
  EXPECT_NEAR(c.fadeOverlay.fade.value, 0.5f, 1e-5f);
  c.postProcessFadeoutin(0.0f, 1.0f);  // down at once, back up from the next update
  EXPECT_FLOAT_EQ(c.fadeOverlay.fade.value, 0.0f);
  c.fadeOverlay.update(0.5f);
  c.fadeOverlay.update(0.5f);
  EXPECT_NEAR(c.fadeOverlay.fade.value, 0.5f, 1e-5f);
}

TEST_F(MenuResourcesTest, PreloadPathRefusesClimbingOutOfTheMenuFolder) {
  MenuController& c = MenuController::get();
  const char* refused[] = {"..", "../../etc", "title/../../x", "a\\..\\b"};
  for (const char* p : refused) EXPECT_FALSE(c.preloadPath(p)) << p;
  const char* taken[] = {"", "title", "a..b/c", "..hidden"};
  for (const char* p : taken) EXPECT_TRUE(c.preloadPath(p)) << p;
}

TEST_F(MenuResourcesTest, ReleasedTexturesLeaveNoRecordPointingAtThem) {
  MenuController& c = MenuController::get();
  c.loadTextureByName("logo");
  c.loaded[0].texture = reinterpret_cast<Texture*>(0x1);  // a picture the manager held
  c.fadeOverlay.texture = reinterpret_cast<Texture*>(0x2);
  c.releaseTextures();  // no device here: nothing comes back, and nothing stale stays
  EXPECT_EQ(c.loaded[0].texture, nullptr);
  EXPECT_EQ(c.fadeOverlay.texture, nullptr);
  // A video record whose video could not be made draws nothing (no device, no effect: no crash either).
  c.loadVideoByName("no_such_video");
  EXPECT_EQ(c.loaded.back().video, nullptr);
  c.render();
}

TEST_F(MenuResourcesTest, AParticleResourceIsAPooledGroupThatTheMenuStops) {
  // The looping "Checkpoint" group of the test data; the particles' clock is the test's.
  ptest::install();
  ParticleGroupLibrary::get().setFolder("tests/data/particles/");
  ParticleSystemManager& particles = ParticleSystemManager::get();
  particles.init();
  auto particleFrame = [&particles]() {
    ptest::advance(0.1f);
    particles.update();
  };
  MenuController& c = MenuController::get();
  EXPECT_TRUE(c.loadParticleByName("Checkpoint"));
  ParticleGroupComp* group = c.loaded.back().particleGroup;
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->spawned);
  EXPECT_FALSE(particles.isGroupActive("Checkpoint"));  // it starts at the manager's next update
  particleFrame();
  EXPECT_TRUE(particles.isGroupActive("Checkpoint"));
  EXPECT_GT(group->systems[0].liveCount, 0);
  c.clearLoadedResources();  // stopped: it fades out, finishes and goes back to the pool
  EXPECT_FALSE(group->isPlaying());
  for (int i = 0; i < 30 && particles.isGroupActive("Checkpoint"); ++i) particleFrame();
  EXPECT_FALSE(particles.isGroupActive("Checkpoint"));
  ASSERT_NE(particles.groupPool.freeList("Checkpoint"), nullptr);
  EXPECT_EQ(particles.groupPool.freeList("Checkpoint")->count, 1u);
  particles.clear();
  ParticleGroupLibrary::get().setFolder("data/particles/");
}

}  // namespace
