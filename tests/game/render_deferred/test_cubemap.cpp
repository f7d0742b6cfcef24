// Cube maps: cubemaps.xml read and written back with face flags and the
// activation distance, refused kinds, camera projections, and a capture that
// fills all six faces through the deferred renderer on Mesa (and is taken again
// without a surface that turns out to reflect it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"
#include "game/render/CubemapsFileHandler.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/SceneCubeMap.h"
#include "tests/game/render_deferred/DeferredTestHost.h"

using namespace deferredtest;

namespace {

class CubeMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/nerith_cube_XXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    CubeMapManager::get().clear();
    std::system(("rm -rf " + dir).c_str());
  }
  std::string write(const std::string& text) {
    const std::string p = dir + "/cubemaps.xml";
    std::ofstream(p) << text;
    return p;
  }
  std::vector<CubeMap*> all() {
    std::vector<CubeMap*> v;
    CubeMapManager::get().getCubeMaps(v);
    return v;
  }
  std::string dir;
};

TEST_F(CubeMaps, FileRoundTripKeepsFaceFlagsAndActivationDistance) {
  CubemapsFileHandler reader;
  CubeMapManager& m = CubeMapManager::get();
  ASSERT_TRUE(reader.loadInto("data/scenes/scene0/cubemaps.xml", &m));
  ASSERT_EQ(all().size(), 3u);  // the hall's, the mirror ball's and the wall mirror's
  CubeMap* cm = all()[0];
  cm->activationDistance = 7.5f;
  cm->facesAlwaysOn[4] = true;
  cm->cameraType = 0;
  cm->getOwner()->setName("hall & \"porch\"");
  const std::string out = dir + "/saved.xml";
  ASSERT_TRUE(m.save(out));
  m.clear();
  ASSERT_TRUE(reader.loadInto(out, &m));
  ASSERT_EQ(all().size(), 3u);
  CubeMap* back = all()[0];
  EXPECT_EQ(back->getOwner()->getName(), "hall & \"porch\"");
  EXPECT_EQ(back->cubeMapType, 0);
  EXPECT_FLOAT_EQ(back->size, 12.0f);
  EXPECT_FLOAT_EQ(back->activationDistance, 7.5f);
  EXPECT_FALSE(back->dynamic);
  EXPECT_EQ(back->cameraType, 0);
  EXPECT_FLOAT_EQ(back->getOwner()->getPosition().y, 2.0f);
  EXPECT_FLOAT_EQ(back->offset.y, 0.5f);
  const bool expected[6] = {false, false, true, false, true, false};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(back->facesAlwaysOn[f], expected[f]) << "face " << f;
  EXPECT_TRUE(back->fromFile);
}

TEST_F(CubeMaps, EveryBootListensForTheLevelLoadAgain) {
  // A level unload clears the global dispatcher; the next boot must hear
  // "scene_loaded" again or the second level never reads its cube maps.
  CubeMapManager& m = CubeMapManager::get();
  EventDispatcher::get().clear();
  ASSERT_EQ(EventDispatcher::get().listenerCount(EventNames::SCENE_LOADED), 0u);
  m.init();
  m.init();
  EXPECT_EQ(EventDispatcher::get().listenerCount(EventNames::SCENE_LOADED), 1u);
}

TEST_F(CubeMaps, ReaderDefaultsUnknownKindsDuplicatesAndBadFiles) {
  CubemapsFileHandler reader;
  CubeMapManager& m = CubeMapManager::get();
  ASSERT_TRUE(reader.loadInto(write(R"(<cubemapManager><cubemaps>
      <cubemap name="a" cameraType="0"/>
      <cubemap name="b" cubemapType="7"/>
      <facesAlwaysOn faceOn="true"/>
      <cubemap name="a" cubemapType="0"/>
      <cubemap name="c" cubemapType="0"/>
      <facesAlwaysOn faceOn="1"/><facesAlwaysOn/><facesAlwaysOn/><facesAlwaysOn/><facesAlwaysOn/><facesAlwaysOn/>
      <facesAlwaysOn faceOn="1"/>
    </cubemaps></cubemapManager>)"),
                               &m));
  const std::vector<CubeMap*> v = all();
  ASSERT_EQ(v.size(), 2u);  // "b" refused, the second "a" not listed twice
  EXPECT_EQ(v[0]->cubeMapType, 3);  // no type given
  EXPECT_TRUE(v[0]->dynamic);
  EXPECT_FLOAT_EQ(v[0]->activationDistance, 18.0f);
  EXPECT_EQ(v[0]->textureSize, 768);
  EXPECT_FLOAT_EQ(v[0]->fov, 90.0f);
  for (bool on : v[0]->facesAlwaysOn) EXPECT_FALSE(on);  // the flags after "b" went nowhere
  EXPECT_EQ(v[1]->getOwner()->getName(), "c");
  EXPECT_TRUE(v[1]->facesAlwaysOn[0]);
  // Orthographic camera: width is the angle in radians, height the orthographic size.
  EXPECT_NEAR(v[0]->getCubeCamera()->orthoWidth, 1.5707964f, 1e-6);
  EXPECT_FLOAT_EQ(v[0]->getCubeCamera()->orthoHeight, 15.0f);

  m.clear();
  EXPECT_FALSE(reader.loadInto(write("<cubemapManager><cubemap name=\"x\""), &m));
  EXPECT_FALSE(reader.loadInto(dir + "/missing.xml", &m));
  EXPECT_TRUE(all().size() <= 1u);
  EXPECT_EQ(m.findNearestCubeTexture(Vector3(0, 0, 0), 100.0f, 0), nullptr);  // the (unset) skybox
}

TEST_F(CubeMaps, FaceDueRules) {
  SceneCubeMap cm;
  CameraComp view;
  view.front = Vector3(1, 0, 0);
  cm.facesOff[2] = cm.facesAlwaysOn[2] = true;
  cm.facesAlwaysOn[3] = true;
  // Face 0 is captured looking down -x (mirrored), so a viewer looking along +x sees it.
  const bool expected[6] = {true, false, false, true, false, false};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(cm.isFaceDue(f, &view), expected[f]) << "face " << f;
}

TEST_F(CubeMaps, CaptureFillsAllSixFaces) {
  TestHost host(32, 32);
  ASSERT_NE(host.effect(), nullptr);
  host.look({0, 5, 0}, {0, 0, 0}, {0, 0, 1}, D3DX_PI / 2, 50.0f);
  host.addStage1(groundTriangles(40.0f), {0.5f, 0.5f, 0.5f});
  DeferredRenderer::get().init(32, 32);
  CubeMapManager::get().init();
  Entity* sunEntity = new Entity();
  LightComp* sun = new LightComp();
  sun->setType(0);
  sun->setDirection(Vector3(0.2f, -1.0f, 0.1f));
  sunEntity->addComponent<LightComp>(sun);
  sunEntity->init();

  Entity owner;
  owner.setName("probe");
  owner.setPosition(Vector3(0, 1, 0));
  SceneCubeMap* cm = new SceneCubeMap();
  owner.addComponent("CubeMap", cm);
  owner.init();
  ASSERT_NE(cm->getTexture(), nullptr);
  for (int f = 0; f < 6; ++f) EXPECT_EQ(gfxtest::argbAt(cm->getTexture()->surfaceAt(f, 0), 10, 10), CubeMap::kClearColour);
  const DeferredTarget* screenGBuffer = DeferredRenderer::get().getGBuffer(0);
  // The capture after a load takes one face a frame: after the first, face 0 only.
  CubeMapManager::get().update(0);
  EXPECT_TRUE(cm->isCapturing());
  EXPECT_EQ(gfxtest::argbAt(cm->getTexture()->surfaceAt(1, 0), 384, 384), CubeMap::kClearColour);
  for (int frame = 1; frame < 6; ++frame) CubeMapManager::get().update(frame);
  EXPECT_FALSE(cm->isCapturing());
  for (int f = 0; f < 6; ++f)
    EXPECT_NE(gfxtest::argbAt(cm->getTexture()->surfaceAt(f, 0), 384, 384), CubeMap::kClearColour) << "face " << f;
  // Looking down (face 3) sees the lit ground; looking up (face 2) sees nothing drawn.
  const D3DCOLOR down = gfxtest::argbAt(cm->getTexture()->surfaceAt(3, 0), 384, 384);
  EXPECT_GT((down >> 8) & 0xFF, 0x40u);
  EXPECT_EQ(gfxtest::argbAt(cm->getTexture()->surfaceAt(2, 0), 384, 384) & 0x00FFFFFF, 0u);
  // Everything the capture changed is back.
  EXPECT_EQ(host.getCamera(), host.camera());
  EXPECT_EQ(Config::get().x_res, 32);
  EXPECT_EQ(host.excluded.size(), host.included.size());
  // The capture drew into the cube set; restoreDefaults put the screen set back.
  EXPECT_EQ(DeferredRenderer::get().getGBuffer(0), screenGBuffer);
  DeferredRenderer::get().selectGBufferSet(true);
  EXPECT_NE(DeferredRenderer::get().getGBuffer(0), screenGBuffer);
  DeferredRenderer::get().restoreDefaults();
  EXPECT_EQ(DeferredRenderer::get().getGBuffer(0), screenGBuffer);
  EXPECT_EQ(CubeMapManager::get().findNearestCubeTexture(Vector3(1, 1, 1), 5.0f, 0), cm->getTexture());

  // A surface found to reflect the cube map after its capture (a mirror) is kept out of it:
  // the static map is captured again, face by face, without it; a second notice changes nothing.
  const int mirror = 4242;
  cm->hideInCapture(unsigned(mirror));
  EXPECT_TRUE(cm->isCapturing());
  host.excluded.clear();
  for (int frame = 6; frame < 12; ++frame) CubeMapManager::get().update(frame);
  EXPECT_FALSE(cm->isCapturing());
  EXPECT_EQ(std::count(host.excluded.begin(), host.excluded.end(), mirror), 6);
  cm->hideInCapture(unsigned(mirror));
  EXPECT_FALSE(cm->isCapturing());

  delete sunEntity;
  LightManager::get().clear();
  owner.removeComponent("CubeMap");
  CubeMapManager::get().clear();
  DeferredRenderer::get().release();
}

}  // namespace
