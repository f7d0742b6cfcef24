// Cube-map kinds on Mesa: each kind made from its type code with its targets,
// what a full and an incremental face show after the merge passes, the player
// mutation fade on a fake clock, and the callback that runs the hidden
// character's animation only while it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/render/BasicPlayerCubeMap.h"
#include "game/render/CubeMapManager.h"
#include "game/render/CubemapsFileHandler.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/PlayerMutationCubeMap.h"
#include "game/render/PlayerMutationCubeMapCallback.h"
#include "game/render/ReflectedEntityCubeMap.h"
#include "game/render/SceneCubeMap.h"
#include "tests/game/render_deferred/DeferredTestHost.h"

using namespace deferredtest;

namespace {

// A stage of items that belong to entities, drawn as the render manager would:
// by G-buffer filter, without hidden entities, or only the solo entity.
class KindsHost : public TestHost {
 public:
  // A 32 x 32 host whose stage-1 draw honours the hide, solo and filter calls that the cube maps
  // make.
  KindsHost() : TestHost(32, 32) {}
  // One drawn item: `entity` is the id that hiding and solo match against, and `skinned` decides
  // which filter pass draws it.
  struct Item {
    unsigned entity;
    bool skinned;
    std::vector<NormalVertex> tris;
    D3DXVECTOR3 albedo;
  };
  void add(unsigned entity, bool skinned, std::vector<NormalVertex> tris, D3DXVECTOR3 albedo) {
    items.push_back({entity, skinned, std::move(tris), albedo});
  }
  // Draws every item in one pass of "tech_test_gbuffer". It skips hidden entities, skips every
  // entity but `only` while a solo is set, and applies `filter`: 0 draws only unskinned items, 1
  // only skinned ones, and any other value (the screen frame's 2) draws both. If the technique
  // cannot be set, nothing is drawn.
  void drawGBufferStage1() override {
    if (FAILED(effect()->SetTechnique("tech_test_gbuffer"))) return;
    UINT passes = 0;
    effect()->Begin(&passes, 0);
    effect()->BeginPass(0);
    for (const Item& it : items) {
      if (hidden.count(it.entity) || (only != 0 && it.entity != only)) continue;
      if ((filter == 0 && it.skinned) || (filter == 1 && !it.skinned)) continue;
      // Feeds the shader's `test_albedo` from the three consecutive floats x, y, z of the vector,
      // once per item before its triangles.
      effect()->SetFloatArray("test_albedo", &it.albedo.x, 3);
      drawTriangles(it.tris);
    }
    effect()->EndPass();
    effect()->End();
  }
  // The base call keeps the host's `excluded` record that the tests count; `hidden` is what the
  // draw actually skips.
  void excludeEntity(unsigned id) override {
    TestHost::excludeEntity(id);
    hidden.insert(id);
  }
  // Erasing from a set means one include undoes any number of excludes of the same id; tests check
  // `hidden` is empty afterwards to prove every exclusion was undone.
  void includeEntity(unsigned id) override {
    TestHost::includeEntity(id);
    hidden.erase(id);
  }
  // The base class is not called; the id is appended to `solos` so a test can still see which
  // entity was soloed after `clearOnlyEntity` resets `only` to 0.
  void setOnlyEntity(unsigned id) override {
    only = id;
    solos.push_back(id);
  }
  void clearOnlyEntity() override { only = 0; }

  std::vector<Item> items;
  std::set<unsigned> hidden;
  // Zero means no solo, so entity id 0 could never be soloed.
  unsigned only = 0;
  std::vector<unsigned> solos;
};

struct Colour {
  float r, g, b;
};
// Reads mip 0 of the given face and scales each 8-bit channel to 0..1, dropping alpha; for example
// 0xFF804000 gives r 0.502, g 0.251, b 0.
Colour cubeTexel(const CubeMap& cm, int face, int x, int y) {
  const D3DCOLOR c = gfxtest::argbAt(cm.getTexture()->surfaceAt(UINT(face), 0), x, y);
  return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}
// Passes for the lit red box (g near 0) and fails for grey ground, where r is about g.
bool reddish(Colour c) { return c.r > 0.15f && c.r > 3.0f * c.g; }
// Black fails because g must exceed 0.05, so "no scene drawn" is never taken for grey.
bool greyish(Colour c) { return c.g > 0.05f && std::abs(c.r - c.g) < 0.05f; }
bool black(Colour c) { return c.r + c.g + c.b < 0.01f; }

// Scene: grey static ground, the player with the skinned characters "po" (red box under
// the probe) and "hun" (blue, off to the side), a sun, and the renderer on a 32 x 32 host.
class CubeKinds : public ::testing::Test {
 protected:
  // The global `d3dDevice` points at this host's device while the test runs and is nulled in
  // TearDown, before the member host is destroyed. `findPlayer` runs only after all three entities
  // are added. The red box "po" sits right under the probe at (0, 2, 0), so the centre of face 3
  // (looking down) sees it, while "hun" at x = 6 falls away from that centre.
  void SetUp() override {
    d3dDevice = host.device();
    host.look({0, 5, 0}, {0, 0, 0}, {0, 0, 1}, D3DX_PI / 2, 50.0f);
    DeferredRenderer::get().init(32, 32);
    CubeMapManager::get().init();
    EntityManager& em = EntityManager::get();
    player = new Entity();
    player->setTag("player");
    player->setName("player");
    po = new Entity();
    po->setName("po");
    po->setParent(player);
    hun = new Entity();
    hun->setName("hun");
    hun->setParent(player);
    poMesh = new MeshRenderComp();
    hunMesh = new MeshRenderComp();
    po->addComponent<MeshRenderComp>(poMesh);
    hun->addComponent<MeshRenderComp>(hunMesh);
    for (Entity* e : {player, po, hun}) em.addEntity(e);
    em.findPlayer();
    host.add(1000, false, groundTriangles(40.0f), {0.5f, 0.5f, 0.5f});
    host.add(po->getId(), true, boxTriangles({0, 0.3f, 0}, 0.3f), {1, 0, 0});
    host.add(hun->getId(), true, boxTriangles({6, 0.3f, 0}, 0.3f), {0, 0, 1});
    sunEntity = new Entity();
    LightComp* sun = new LightComp();
    sun->setType(0);
    sun->setDirection(Vector3(0.2f, -1.0f, 0.1f));
    sunEntity->addComponent<LightComp>(sun);
    sunEntity->init();
  }
  void TearDown() override {
    // The cube map is taken off the probe before the probe is deleted; the managers are cleared
    // and the renderer released after all entities are gone.
    if (probe) probe->removeComponent("CubeMap");
    delete probe;
    delete sunEntity;
    LightManager::get().clear();
    CubeMapManager::get().clear();
    EntityManager::get().clear();
    DeferredRenderer::get().release();
    d3dDevice = nullptr;
  }
  // Builds a probe two units above the ground. All faces are then marked always on, after init, so
  // each update renders all six faces whatever the view.
  template <class T>
  T* makeProbe() {
    probe = new Entity();
    probe->setName("probe");
    probe->setPosition(Vector3(0, 2, 0));
    T* cm = new T();
    probe->addComponent("CubeMap", cm);
    probe->init();
    for (bool& on : cm->facesAlwaysOn) on = true;
    return cm;
  }

  KindsHost host;
  Entity *player = nullptr, *po = nullptr, *hun = nullptr, *sunEntity = nullptr, *probe = nullptr;
  MeshRenderComp *poMesh = nullptr, *hunMesh = nullptr;
};

TEST_F(CubeKinds, FileCreatesEachKindFromItsTypeCode) {
  char dir[] = "/tmp/nerith_kinds_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/cubemaps.xml";
  std::ofstream(path) << R"(<cubemapManager><cubemaps>
      <cubemap name="k0" cubemapType="0" isDynamic="false"/>
      <cubemap name="k1" cubemapType="1"/>
      <cubemap name="k2" cubemapType="2"/>
      <cubemap name="k3" cubemapType="3"/>
    </cubemaps></cubemapManager>)";
  CubemapsFileHandler reader;
  ASSERT_TRUE(reader.loadInto(path, &CubeMapManager::get()));
  // The directory can go straight after the load, since the four cube maps are already built from
  // it.
  std::system((std::string("rm -rf ") + dir).c_str());
  std::vector<CubeMap*> v;
  CubeMapManager::get().getCubeMaps(v);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NE(dynamic_cast<SceneCubeMap*>(v[0]), nullptr);
  auto* basic = dynamic_cast<BasicPlayerCubeMap*>(v[1]);
  auto* mutation = dynamic_cast<PlayerMutationCubeMap*>(v[2]);
  auto* reflected = dynamic_cast<ReflectedEntityCubeMap*>(v[3]);
  ASSERT_TRUE(basic && mutation && reflected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[size_t(i)]->cubeMapType, i);
  // 768 is the face size the reader uses when the file gives none.
  EXPECT_EQ(basic->getFaceTarget(5).width, 768);
  EXPECT_EQ(basic->getAuxTarget().format, D3DFMT_A16B16G16R16F);
  EXPECT_NE(basic->getAuxTarget().texture, nullptr);
  EXPECT_NE(mutation->getModelsTarget().texture, nullptr);
  EXPECT_NE(mutation->getPlayerTarget().texture, nullptr);
  EXPECT_NE(reflected->getFaceTarget(0).texture, nullptr);
  EXPECT_EQ(CubeMapManager::get().getCallback(), &PlayerMutationCubeMapCallback::get());
  // Turning the scene off drops every face target but keeps the aux target.
  reflected->setRenderScene(false);
  for (int f = 0; f < CubeMap::kFaces; ++f) EXPECT_EQ(reflected->getFaceTarget(f).texture, nullptr);
  EXPECT_NE(reflected->getAuxTarget().texture, nullptr);
  // Codes outside 0..3 make no cube map.
  EXPECT_EQ(CubeMapManager::createCubeMap(4), nullptr);
  EXPECT_EQ(CubeMapManager::createCubeMap(-1), nullptr);
}

TEST_F(CubeKinds, SceneKindKeepsTheCharactersOutOfFullAndIncrementalFaces) {
  SceneCubeMap* cm = makeProbe<SceneCubeMap>();
  // The first update renders the full faces, the second only the incremental ones; the centre
  // stays grey in both, so the red box never enters a scene-kind face.
  for (int pass = 0; pass < 2; ++pass) {  // full, then incremental
    cm->update();
    EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 384, 384))) << "pass " << pass;
  }
  EXPECT_TRUE(host.hidden.empty());
}

TEST_F(CubeKinds, BasicPlayerMergesSkinnedItemsOverTheStaticFace) {
  BasicPlayerCubeMap* cm = makeProbe<BasicPlayerCubeMap>();
  cm->update();  // full: face targets hold the static scene, po and hun hidden
  // `excluded` holds ints, hence the cast of the id.
  EXPECT_NE(std::find(host.excluded.begin(), host.excluded.end(), int(po->getId())), host.excluded.end());
  // The face target is a half-float target, read with `halfAt`; r close to g shows ground with no
  // red box in the static render.
  const gfxtest::Rgba scene = gfxtest::halfAt(cm->getFaceTarget(3).surface, 384, 384);
  EXPECT_NEAR(scene.r, scene.g, 0.02f);
  EXPECT_GT(scene.g, 0.05f);
  cm->update();  // incremental: skinned items only, merged onto the cube face
  EXPECT_TRUE(reddish(cubeTexel(*cm, 3, 384, 384)));
  // (40, 40) is off the box, so the ground under the merge must survive.
  EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 40, 40)));
  EXPECT_TRUE(host.hidden.empty());
}

TEST_F(CubeKinds, ReflectedEntitySolosTheActiveCharacterAndSendsNoSceneWhenOff) {
  ReflectedEntityCubeMap* cm = makeProbe<ReflectedEntityCubeMap>();
  // With the controller entity off, the reflected character is picked from the player's active
  // mesh, which is po's here.
  cm->setUseControllerEntity(false);
  cm->onSceneLoaded();
  cm->update();  // full with the scene: ground, no character yet
  EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 40, 40)));
  cm->update();  // incremental: po (active) solo, merged over the scene
  EXPECT_TRUE(reddish(cubeTexel(*cm, 3, 384, 384)));
  EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 40, 40)));
  ASSERT_FALSE(host.solos.empty());
  EXPECT_EQ(host.solos.back(), po->getId());
  // The solo is cleared again after the update.
  EXPECT_EQ(host.only, 0u);

  // Without the scene, everything behind the character stays black.
  cm->setRenderScene(false);  // asks for a full render again
  cm->update();
  EXPECT_TRUE(black(cubeTexel(*cm, 3, 40, 40)));
  // With po's mesh off, hun becomes the active character and is soloed; it stands at x = 6, so the
  // centre texel stays black.
  poMesh->deactivate();  // hun becomes the reflected character
  cm->update();
  EXPECT_EQ(host.solos.back(), hun->getId());
  EXPECT_TRUE(black(cubeTexel(*cm, 3, 384, 384)));  // hun stands elsewhere, no scene behind
}

TEST_F(CubeKinds, PlayerMutationDrawsTheActiveCharacterFadedOverTheFace) {
  PlayerMutationCubeMap* cm = makeProbe<PlayerMutationCubeMap>();
  ASSERT_EQ(CubeMapManager::get().getCallback(), &PlayerMutationCubeMapCallback::get());
  // `beforeUpdate` has to run before `update` so the callback has picked the active mesh that the
  // faces draw.
  PlayerMutationCubeMapCallback::get().beforeUpdate();
  cm->update();  // full
  EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 40, 40)));
  cm->update();  // incremental, state 0: po at full opacity
  EXPECT_EQ(cm->getState(), 0);
  EXPECT_TRUE(reddish(cubeTexel(*cm, 3, 384, 384)));
  EXPECT_TRUE(greyish(cubeTexel(*cm, 3, 40, 40)));
  EXPECT_EQ(host.solos.back(), po->getId());
  EXPECT_STREQ(poMesh->getTechnique(), PlayerMutationCubeMap::kTechPlayerSkin);
  // One use is counted per face drawn, six in all.
  EXPECT_EQ(PlayerMutationCubeMapCallback::get().getUseCount(), CubeMap::kFaces);
}

// Each step passes dt, the clock and the player position, then checks state and fade. Two steps of
// 0.125 s take the fade from 1 to 0, so each fade lasts 0.25 s. A shift of 0.05 in x still counts
// as standing (5 s still gives state 1), while x = 1 counts as moving.
TEST(PlayerMutationFade, StateTableOnAFakeClock) {
  struct Step {
    float now, dt, x;
    int state;
    float fade;
  };
  // Stand still 5 s, fade po out and hun in, stay, move: fade hun out and po back in.
  const Step stillThenMove[] = {
      {0, 0, 0, 0, 1},       {4, 4, 0, 0, 1},         {5, 1, 0.05f, 1, 1},  // still and 5 s in state 0
      {5.125f, 0.125f, 0, 1, 0.5f}, {5.25f, 0.125f, 0, 2, 0},           // po fades out
      {5.375f, 0.125f, 0, 2, 0.5f}, {5.5f, 0.125f, 0, 3, 1},            // hun fades in
      {9, 3.5f, 0, 3, 1},    {9.5f, 0.5f, 1, 4, 1},                      // moved: leave for 4
      {9.625f, 0.125f, 1, 4, 0.5f}, {9.75f, 0.125f, 1, 5, 0},
      {9.875f, 0.125f, 1, 5, 0.5f}, {10, 0.125f, 1, 0, 1},
  };
  // Moving while po fades out fades it straight back in.
  const Step moveWhileFading[] = {
      {0, 0, 0, 0, 1}, {5, 5, 0, 1, 1}, {5.125f, 0.125f, 0, 1, 0.5f}, {5.25f, 0.125f, 2, 5, 0},
      {5.375f, 0.125f, 2, 5, 0.5f}, {5.5f, 0.125f, 2, 0, 1},
  };
  struct Script {
    const char* name;
    const Step* steps;
    size_t count;
  };
  const Script scripts[] = {{"still then move", stillThenMove, std::size(stillThenMove)},
                            {"move while fading", moveWhileFading, std::size(moveWhileFading)}};
  // Each script runs on a fresh cube map, so the states start at 0 with fade 1.
  for (const Script& s : scripts) {
    PlayerMutationCubeMap cm;
    for (size_t i = 0; i < s.count; ++i) {
      const Step& st = s.steps[i];
      cm.advanceState(st.dt, st.now, Vector3(st.x, 0, 0));
      EXPECT_EQ(cm.getState(), st.state) << s.name << " step " << i;
      EXPECT_FLOAT_EQ(cm.getPlayerFade(), st.fade) << s.name << " step " << i;
    }
  }
}

TEST(PlayerMutationFade, MovingWithinASecondOfTheFadeInTurnsBack) {
  PlayerMutationCubeMap cm;
  cm.advanceState(0, 0, Vector3(0, 0, 0));
  cm.advanceState(5, 5, Vector3(0, 0, 0));     // -> 1
  cm.advanceState(0.25f, 5.25f, Vector3(0, 0, 0));  // -> 2
  ASSERT_EQ(cm.getState(), 2);
  EXPECT_TRUE(cm.drawsInactiveCharacter());
  // Half a unit of movement in z during state 2 (po faded out) sends the state to 4.
  cm.advanceState(0.125f, 5.375f, Vector3(0, 0, 0.5f));
  EXPECT_EQ(cm.getState(), 4);
}

// An animation component as the animation library registers it.
class FakeAnimation : public Component {};

TEST(PlayerMutationCallback, RunsTheHiddenCharactersAnimationOnlyWhileUsed) {
  EntityManager& em = EntityManager::get();
  Entity* player = new Entity();
  player->setTag("player");
  Entity* po = new Entity();
  po->setName("po");
  po->setParent(player);
  Entity* hun = new Entity();
  hun->setName("hun");
  hun->setParent(player);
  MeshRenderComp* poMesh = new MeshRenderComp();
  po->addComponent<MeshRenderComp>(poMesh);
  hun->addComponent<MeshRenderComp>(new MeshRenderComp());
  FakeAnimation* hunAnim = new FakeAnimation();
  // Registered under the string name, as the animation library does, rather than by its type.
  hun->addComponent("AnimationComp", hunAnim);
  for (Entity* e : {player, po, hun}) em.addEntity(e);
  em.findPlayer();
  // The hidden character's animation starts switched off.
  hunAnim->deactivate();

  PlayerMutationCubeMapCallback& cb = PlayerMutationCubeMapCallback::get();
  cb.beforeUpdate();
  EXPECT_EQ(cb.getActiveMesh(), poMesh);
  EXPECT_EQ(cb.getInactiveAnimation(), hunAnim);
  // One recorded use means `afterUpdate` switches hun's animation on.
  cb.countUse();
  cb.afterUpdate();
  EXPECT_TRUE(hunAnim->isActive());
  cb.beforeUpdate();
  // Used the frame before but not this one, so it is switched off again.
  cb.afterUpdate();  // no use this frame, one the frame before
  EXPECT_FALSE(hunAnim->isActive());
  hunAnim->activate();
  cb.beforeUpdate();
  // With no use for two frames the callback leaves the flag as it finds it, so a manual activate
  // stays.
  cb.afterUpdate();  // nothing used for two frames: left alone
  EXPECT_TRUE(hunAnim->isActive());
  poMesh->deactivate();
  cb.beforeUpdate();
  // Once po's mesh is off, hun's mesh becomes the active one.
  EXPECT_EQ(cb.getActiveMesh(), hun->getComponent<MeshRenderComp>());
  // `reset` forgets the active mesh; the entity manager is cleared last because it owns the
  // entities created above.
  cb.reset();
  EXPECT_EQ(cb.getActiveMesh(), nullptr);
  em.clear();
}

}  // namespace
