// A two-object scene drawn by the render manager on real Mesa: each object's
// pixels land where the camera puts them, in its own material's colour (a white
// ambient of 1 and no lights), the shadow caster reaches the atlas and not the
// frame, and an object excluded from the frame leaves the background, which
// the lit frame paints black over whatever the target held.
#include <gtest/gtest.h>

#include "game/render/IShadowSplitSource.h"
#include "tests/game/render/AmbientSceneGL.h"

using namespace fixtures;

namespace {

class OneSplit : public IShadowSplitSource {
 public:
  int getShadowSplitCount() const override { return 1; }
  CameraComp* getShadowSplitCamera(int) const override { return camera; }
  CameraComp* camera = nullptr;
};

}  // namespace

TEST(RenderManagerGL, TwoObjectsLandWhereTheCameraSees) {
  auto mesh = cube();  // outlives the scene, as the entities that draw it do
  AmbientSceneGL scene;
  ASSERT_TRUE(scene.open(Vector3(0, 0, 10)));
  Device* dev = scene.dev;
  RenderManager& rm = *scene.rm;
  CameraComp* cam = scene.cam;

  Texture* red = solidTexture(dev, 0xFFFF0000);
  Texture* green = solidTexture(dev, 0xFF00FF00);
  Entity* left = makeEntity(mesh.get(), -3, 0, 0);
  Entity* right = makeEntity(mesh.get(), 3, 0, 0);
  left->addComponent("RigidAnimationComp", new Component);  // makes the left cube a shadow caster
  left->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(red, "gl_red");
  right->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(green, "gl_green");
  for (Entity* e : {left, right}) {
    EntityManager::get().addEntity(e);
    e->init();
  }
  scene.sceneLoaded();
  // The lit frame paints black over whatever the target held: blue here.
  auto frame = [&]() { scene.frame(0xFF0000FF); };
  OneSplit split;
  split.camera = cam;
  rm.setShadowSource(&split);
  frame();

  // The shadow pass drew the caster into the atlas, not into the frame: one split spans the
  // whole 4096 x 1024 atlas, so the left cube (ndc x -0.3) lands near x = 1434.
  ASSERT_NE(scene.backend->getShadowAtlas(), nullptr);
  Surface* atlas = scene.backend->getShadowAtlas()->surfaceAt(0, 0);
  EXPECT_NE(gfxtest::argbAt(atlas, 1434, 512), 0xFFFFFFFFu);
  EXPECT_EQ(gfxtest::argbAt(atlas, 2458, 512), 0xFFFFFFFFu);  // the right cube casts no shadow
  EXPECT_EQ(gfxtest::argbAt(atlas, 2048, 100), 0xFFFFFFFFu);

  // 90 degrees, square: x = +-3 at distance 10 lands at ndc +-0.3, pixels 22.4 and 41.6; the cubes span +-0.1.
  struct Probe { int x, y; D3DCOLOR expected; const char* what; } probes[] = {
      {22, 32, 0xFFFF0000, "left cube"},  {42, 32, 0xFF00FF00, "right cube"}, {32, 32, 0xFF000000, "between"},
      {22, 20, 0xFF000000, "above left"}, {5, 32, 0xFF000000, "far left"},    {60, 32, 0xFF000000, "far right"}};
  // Colour only: the G-buffer's alpha carries the specular mask (none here).
  const auto rgb = [&](int x, int y) { return scene.argbAt(x, y) & 0x00FFFFFFu; };
  for (const Probe& p : probes) EXPECT_EQ(rgb(p.x, p.y), p.expected & 0x00FFFFFFu) << p.what;

  // Moving the camera to the left puts the red cube in the middle.
  cam->lookAt(Vector3(-3, 0, 10), Vector3(-3, 0, 0), Vector3(0, 1, 0));
  rm.excludeEntity(static_cast<int>(right->getId()));
  frame();
  EXPECT_EQ(rgb(32, 32), 0x00FF0000u);
  EXPECT_EQ(rgb(51, 32), 0x00000000u);  // where the green one would be, if not excluded

  rm.setShadowSource(nullptr);
  red->Release();
  green->Release();
}
