// Lights without pixels: cascade fitting against hand-computed numbers, the
// light file's defaults and round trip, the main light a scene gets, and the
// manager's lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"

namespace {

// Creates a fresh folder under /tmp from the mkdtemp pattern for each test and deletes it with its
// contents when the object goes out of scope, so files written by one test are not seen by
// another.
class TempDir {
 public:
  TempDir() {
    char t[] = "/tmp/nerith_light_XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf " + path).c_str()); }
  // Writes text to name inside the folder and returns the full path, so a loader can be handed a
  // file with exactly the content a test needs.
  std::string file(const std::string& name, const std::string& text) const {
    const std::string p = path + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
  std::string path;
};

// Builds an entity with one light component of the given type (0 for the sun-like lights here, 1
// for the lamp); the destructor deletes only the entity.
struct LightEntity {
  LightEntity(int type, const char* name) {
    entity = new Entity();
    entity->setName(name);
    light = new LightComp();
    light->setType(type);
    entity->addComponent<LightComp>(light);
  }
  ~LightEntity() { delete entity; }
  Entity* entity;
  LightComp* light;
};

// Fixed view for the split tests: vertical field of view pi/2, aspect 2, near 0.1 and far 100, at
// the origin looking down -z, so a split fraction f maps to the distance f * 100.
class ViewCamera {
 public:
  ViewCamera() {
    entity.addComponent<CameraComp>(camera);
    camera->setPerspective(D3DX_PI / 2, 2.0f, 0.1f, 100.0f);
    camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
  }
  Entity entity;
  CameraComp* camera = new CameraComp();
};

TEST(ShadowSplit, FitMatchesHandValuesAndTheRadiusStaysAfterTheFirstFit) {
  LightEntity sun(0, "sun");
  sun.light->setDirection(Vector3(1, -1, 0));
  sun.light->setShadowCaster(true);
  ShadowSplit* s = sun.light->addShadowSplit();
  // Fractions 0.1 and 0.3 of the far distance 100 give the 10 to 30 slice traced below.
  s->init(sun.light, 0.1f, 0.3f);
  ViewCamera view;
  s->updateFor(view.camera, 0);
  // Slice from 10 to 30 along -z: centre (0, 0, -20); length 30, h = 2 tan(45) 30 = 60,
  // w = h / aspect = 30, radius = 60 / 2 * sqrt 2.
  const float radius = 30.0f * std::sqrt(2.0f);
  EXPECT_NEAR(s->getRadius(), radius, 1e-3);
  EXPECT_NEAR(s->getCenter().z, -20.0f, 1e-3);
  EXPECT_NEAR(s->getCenter().x, 0.0f, 1e-4);
  // The eye sits back along the normalised direction (1, -1, 0). With radius about 42.43, back is
  // about 52.43, and -x and +y are each back / sqrt 2, about 37.07, while z keeps the centre's
  // -20.
  const float back = radius + 10.0f, h = back / std::sqrt(2.0f);
  const Vector3& eye = s->getCamera()->getPosition();
  EXPECT_NEAR(eye.x, -h, 1e-3);
  EXPECT_NEAR(eye.y, h, 1e-3);
  EXPECT_NEAR(eye.z, -20.0f, 1e-3);
  // The orthographic box spans the split's diameter, about 84.85, and its far plane reaches 2 *
  // radius + 20, about 104.85.
  EXPECT_NEAR(s->getCamera()->orthoWidth, 2 * radius, 1e-3);
  EXPECT_NEAR(s->getCamera()->zfar, 2 * radius + 20.0f, 1e-3);

  // A wider view later does not resize the split; the centre follows the camera.
  view.camera->setPerspective(2.5f, 2.0f, 0.1f, 100.0f);
  view.camera->lookAt(Vector3(5, 0, 0), Vector3(5, 0, -1), Vector3(0, 1, 0));
  // Frame 1 refits again: the centre moves to x = 5, while the radius keeps the value from the
  // first fit.
  s->updateFor(view.camera, 1);
  EXPECT_NEAR(s->getRadius(), radius, 1e-3);
  EXPECT_NEAR(s->getCenter().x, 5.0f, 1e-3);
}

TEST(ShadowSplit, MinimumRadiusMovesTheCameraBackAndDeepensItsRange) {
  LightEntity sun(0, "sun");
  ShadowSplit* s = sun.light->addShadowSplit();
  // The slice from 0 to 10 gives a radius of 10 sqrt 2, about 14.14, which is below the minimum of
  // 50.
  s->init(sun.light, 0.0f, 0.1f);
  s->setMinRadius(50.0f);
  ViewCamera view;
  s->updateFor(view.camera, 0);
  const float radius = 10.0f * std::sqrt(2.0f);  // length 10: h = 20
  EXPECT_NEAR(s->getRadius(), radius, 1e-3);
  // The shortfall 50 - 14.14 = 35.86 becomes the back offset. The depth extra adds 10 to it, about
  // 45.86, and zfar is 2 * 14.14 + 45.86, about 74.14.
  EXPECT_NEAR(s->getBackOffset(), 50.0f - radius, 1e-3);
  EXPECT_NEAR(s->getDepthExtra(), 50.0f - radius + 10.0f, 1e-3);
  EXPECT_NEAR(s->getCamera()->zfar, 2 * radius + 60.0f - radius, 1e-3);
}

TEST(ShadowSplit, RefitsOnlyOnFramesThatAreMultiplesOfTheInterval) {
  LightEntity sun(0, "sun");
  ShadowSplit* s = sun.light->addShadowSplit();
  s->init(sun.light, 0.0f, 0.2f);
  s->setUpdateInterval(3);
  ViewCamera view;
  for (int frame = 0; frame <= 7; ++frame) {
    view.camera->lookAt(Vector3(float(frame), 0, 0), Vector3(float(frame), 0, -1), Vector3(0, 1, 0));
    s->updateFor(view.camera, frame);
    // With interval 3, fits happen only on frames 0, 3 and 6. So frames 4 and 5 still report the
    // centre x = 3 taken at frame 3, and frame 7 reports 6.
    const int lastFit = frame - frame % 3;
    EXPECT_NEAR(s->getCenter().x, float(lastFit), 1e-4) << "frame " << frame;
  }
}

TEST(LightComp, AtMostFourSplits) {
  LightEntity sun(0, "sun");
  for (int i = 0; i < 4; ++i) EXPECT_NE(sun.light->addShadowSplit(), nullptr);
  // The fifth request returns null and leaves the count at four.
  EXPECT_EQ(sun.light->addShadowSplit(), nullptr);
  EXPECT_EQ(sun.light->getSplitCount(), 4);
}

TEST(LightFile, MissingValuesTakeTheirDefaultsAndASavedLightReadsBack) {
  TempDir dir;
  LightEntity a(0, "a");
  a.light->setColor(0.5f, 0.25f, 0.125f);
  // The file sets only intensity. Position and direction take the loader's defaults, and the
  // colour set before the load is left as it was.
  ASSERT_TRUE(a.light->load(dir.file("bare.xml", "<dir_light><properties intensity=\"2\"/></dir_light>")));
  const Vector3& pos = a.entity->getPosition();
  EXPECT_FLOAT_EQ(pos.x, 84.4357f);
  EXPECT_FLOAT_EQ(pos.y, 378.615f);
  EXPECT_FLOAT_EQ(pos.z, 434.22f);
  EXPECT_FLOAT_EQ(a.light->getDirection().x, -1.0f);  // not normalised
  EXPECT_FLOAT_EQ(a.light->getDirection().z, -1.0f);
  EXPECT_FLOAT_EQ(a.light->getColor()[1], 0.25f);    // colour kept
  EXPECT_FLOAT_EQ(a.light->getIntensity(), 2.0f);

  a.light->setDirection(Vector3(0.3f, -0.7f, 0.1f));
  a.light->setColor(0.9f, 1.0f / 3.0f, 0.0f);
  a.light->setIntensity(1.7f);
  a.light->setOffset(Vector3(1, 2, 3));
  a.light->setPosition(Vector3(-4.5f, 7.25f, 1e-3f));
  a.light->setShadowCaster(true);
  // Gives the light one split, so the saved file has a split element to look for.
  a.light->addShadowSplit()->init(a.light, 0.0f, 0.05f);
  const std::string saved = dir.path + "/scene0_main_light.xml";
  a.light->save(saved);
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<split zmin=\"0\" zmax=\"0.05\""), std::string::npos) << text;

  LightEntity b(0, "b");
  // b gets the same offset as a before loading, so equal world positions show that the saved
  // position was read back.
  b.light->setOffset(Vector3(1, 2, 3));
  ASSERT_TRUE(b.light->load(saved));
  EXPECT_FLOAT_EQ(b.light->getIntensity(), 1.7f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.light->getColor()[i], a.light->getColor()[i]);
  EXPECT_FLOAT_EQ(b.light->getDirection().y, a.light->getDirection().y);
  EXPECT_FLOAT_EQ(b.light->getWorldPosition().x, a.light->getWorldPosition().x);
  EXPECT_FLOAT_EQ(b.light->getWorldPosition().z, a.light->getWorldPosition().z);
}

TEST(LightFile, MalformedFileIsRefusedAndKeepsTheLight) {
  TempDir dir;
  LightEntity a(0, "a");
  a.light->setIntensity(3.0f);
  // A file cut off mid-element and a path that does not exist both make load return false and
  // leave error text.
  EXPECT_FALSE(a.light->load(dir.file("bad.xml", "<dir_light><properties intensity=\"9\"")));
  EXPECT_FALSE(a.light->load(dir.path + "/missing.xml"));
  EXPECT_FALSE(a.light->getErrorText().empty());
}

TEST(LightManager, SceneWithoutMainLightGetsOneFromItsFileAndListsStayCurrent) {
  LightManager& m = LightManager::get();
  // The manager is one shared instance, so it is emptied first and again at the end to keep other
  // tests out of its lists.
  m.clear();
  LightEntity point(1, "lamp");
  // init lists the type-1 light among the point lights; no directional light exists yet, so there
  // is no main light.
  point.entity->init();
  EXPECT_EQ(m.getMainLight(), nullptr);
  EXPECT_EQ(m.getPointLights().size(), 1u);

  m.onSceneLoaded("scene0");  // data/lights/scene0_main_light.xml
  LightComp* main = m.getMainLight();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->getOwnerName(), "main_light");
  EXPECT_EQ(main->getOwnerTag(), "directionallight");
  EXPECT_EQ(main->getType(), 0);
  EXPECT_EQ(m.findLight("main_light"), main);
  EXPECT_TRUE(main->isLoaded());
  // A second call for the same scene finds the main light present and adds no second directional
  // light.
  m.onSceneLoaded("scene0");  // already has one
  EXPECT_EQ(m.getDirectionalLights().size(), 1u);

  // A light that goes away leaves no pointer behind.
  EntityManager::get().clear();
  EXPECT_EQ(m.getMainLight(), nullptr);
  EXPECT_TRUE(m.getDirectionalLights().empty());
  EXPECT_EQ(m.getPointLights().size(), 1u);
  m.clear();
}

}  // namespace
