// Materials: ids by name, what apply sends (and skips after a previous
// material), blend chains; the mesh component's own draw.
#include <gtest/gtest.h>

#include <map>

#include "game/render/MaterialIdRegistry.h"
#include "game/render/MaterialMixTextures.h"
#include "tests/game/render/RenderFixtures.h"

using namespace fixtures;

namespace {
// These are distinct fake pointer values for comparison: tex(1) is 0x100 and tex(2) is 0x200.
BaseTexture* tex(int n) { return reinterpret_cast<BaseTexture*>(static_cast<uintptr_t>(0x100 * n)); }

// The last value sent per texture parameter.
std::map<std::string, BaseTexture*> lastTextures(const RecordingBackend& fx) {
  std::map<std::string, BaseTexture*> out;
  // Later entries overwrite earlier ones, so each key keeps the last value sent.
  for (const auto& t : fx.textures) out[t.first] = t.second;
  return out;
}
}  // namespace

TEST(Material, IdsFollowNamesAndAnEmptyNameKeepsTheCurrentOne) {
  Material a, b, c;
  a.setName("ids_stone");
  b.setName("ids_stone");
  c.setName("ids_moss");
  EXPECT_EQ(a.getId(), b.getId());
  // Materials with the same name share an id, and a name not seen before takes the next id.
  EXPECT_EQ(c.getId(), a.getId() + 1);
  a.setDiffuseTexture(tex(1), "");
  EXPECT_EQ(a.getName(), "ids_stone");
  EXPECT_EQ(a.getId(), b.getId());
  // A non-empty name passed with a texture renames the material, which takes a fresh id.
  a.setNormalTexture(tex(2), "ids_new");
  EXPECT_EQ(a.getId(), c.getId() + 1);
}

TEST(Material, ApplySendsWhiteForMissingMapsAndChannelTwoOnlyWithADiffuse) {
  // useChannel2 is sent as 1 only when channel 2 is chosen and a diffuse map exists. Without a
  // diffuse it stays 0.
  struct Case { BaseTexture* diffuse; int channel; const char* useChannel2; } cases[] = {
      {nullptr, 2, "bool useChannel2 0"}, {tex(1), 2, "bool useChannel2 1"}, {tex(1), 1, "bool useChannel2 0"}};
  for (const Case& c : cases) {
    Material m;
    m.diffuse = c.diffuse;
    m.setMapChannel(c.channel);
    RecordingBackend fx;
    m.apply(nullptr, fx);
    auto sent = lastTextures(fx);
    EXPECT_EQ(sent["texture_lightmap"], fx.white);
    EXPECT_EQ(sent["texture_rgb_multiply"], fx.white);
    EXPECT_EQ(sent.size(), 8u);  // every texture parameter when there is no previous material
    EXPECT_NE(std::find(fx.log.begin(), fx.log.end(), c.useChannel2), fx.log.end());
  }
}

TEST(Material, ApplyAfterAnotherSendsOnlyWhatDiffers) {
  Material prev, next;
  prev.diffuse = next.diffuse = tex(1);
  prev.normal = tex(2);
  next.normal = tex(3);
  prev.specular = next.specular = tex(4);
  next.lightmap = tex(5);
  RecordingBackend fx;
  next.apply(&prev, fx);
  auto sent = lastTextures(fx);
  // Diffuse and specular match the previous material and are skipped. Only the changed normal map
  // and the newly set lightmap are sent.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent["texture_normalmap"], tex(3));
  EXPECT_EQ(sent["texture_lightmap"], tex(5));
  // The mix counters are reset on every apply.
  EXPECT_NE(std::find(fx.log.begin(), fx.log.end(), "int ndiffuse_mix_textures 0"), fx.log.end());
  EXPECT_NE(std::find(fx.log.begin(), fx.log.end(), "int nnormal_mix_textures 0"), fx.log.end());
}

TEST(Material, MixChainsGoTailFirstAndStopAtNineTextures) {
  Material m;
  MaterialMixTextures* head = m.createDiffuseMix();
  head->addTexture(tex(1));
  head->addTexture(tex(2));
  head->addTexture(tex(3));
  // The fourth texture is refused, so the next one needs an appended node.
  EXPECT_FALSE(head->addTexture(tex(9)));  // a node holds three
  head->appendNode()->addTexture(tex(4));
  RecordingBackend fx;
  m.apply(nullptr, fx);
  auto sent = lastTextures(fx);
  EXPECT_EQ(sent["texture_diffuse"], nullptr);
  // The tail node's texture takes the first slot, and the head's three fill mix_map1..3 after it.
  EXPECT_EQ(sent["texture_mix_map"], tex(4));
  EXPECT_EQ(sent["texture_mix_map1"], tex(1));
  EXPECT_EQ(sent["texture_mix_map3"], tex(3));
  EXPECT_NE(std::find(fx.log.begin(), fx.log.end(), "int ndiffuse_mix_textures 4"), fx.log.end());

  // Four full nodes hold twelve textures; the shader has nine slots.
  Material big;
  MaterialMixTextures* node = big.createNormalMix();
  // Each pass fills a node and then appends the next, so the loop ends with a fifth empty node
  // behind twelve textures.
  for (int n = 0; n < 4; ++n, node = node->appendNode())
    for (int t = 0; t < 3; ++t) node->addTexture(tex(10 + n * 3 + t));
  RecordingBackend fx2;
  big.apply(nullptr, fx2);
  EXPECT_NE(std::find(fx2.log.begin(), fx2.log.end(), "int nnormal_mix_textures 9"), fx2.log.end());
  // The count is clamped to 9 and no tenth slot is sent.
  EXPECT_EQ(lastTextures(fx2).count("texture_normal_mix_map9"), 0u);
}

TEST(MeshRenderComp, DrawsEachGroupWithItsMaterialAtTheOwnersPose) {
  auto mesh = makeMesh(3);
  std::unique_ptr<Entity> e(makeEntity(mesh.get(), 4, 5, 6));
  RecordingBackend fx;
  ScopedBackend installed(&fx);
  e->getComponent<MeshRenderComp>()->render();
  ASSERT_EQ(fx.draws.size(), 3u);
  // One draw per group, in group order 0, 1, 2.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(fx.draws[static_cast<size_t>(g)].second, g);
  ASSERT_FALSE(fx.worlds.empty());
  // The fourth-row entries carry x and z of the owner's position (4, 5, 6).
  EXPECT_FLOAT_EQ(fx.worlds[0]._41, 4.0f);
  EXPECT_FLOAT_EQ(fx.worlds[0]._43, 6.0f);
  EXPECT_EQ(fx.techniques, std::vector<std::string>(3, "tech_deferred_gbuffer"));
}
