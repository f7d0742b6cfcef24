// Scene elements into mesh components and materials: stages and mesh types,
// material names, blend chains, triggers and splines, and the cube-texture cache.
#include <gtest/gtest.h>

#include <sstream>

#include "game/core/CubeTextureCache.h"
#include "game/core/EntityBuilder.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/render/MaterialMixTextures.h"
#include "game/render/MeshElementBuilder.h"
#include "game/render/MeshManager.h"
#include "tests/game/render/RenderFixtures.h"

using namespace fixtures;

namespace {

// Filled by the collision-shape hook installed in SetUp with "entity:mesh" strings in the order
// the parser reports them; SetUp empties it so each test counts only its own shapes.
std::vector<std::string> g_collisions;

// Each test starts with an empty entity manager, only the mesh element builder registered with the
// parser, a silent log and NamedTextures as the render backend; TearDown resets every hook to null
// so no later test inherits them.
class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    // Builders are cleared before install, so the parser holds exactly the builder set this
    // fixture expects, whatever an earlier test registered.
    XMLSceneParser::clearBuilders();
    MeshElementBuilder::install();
    g_collisions.clear();
    EntityBuilder::setCollisionShapeHook([](Entity& e, const std::string& mesh) {
      g_collisions.push_back(e.getName() + ":" + mesh);
    });
    // Discards every message so parse warnings stay out of the output; the cube-texture tests
    // install their own sink when they need to read errors.
    Log::setSink([](LogLevel, const char*) {});
    // The backend keeps a pointer to the fixture's textures member, so TearDown installs nullptr
    // before the fixture and its map are destroyed.
    RenderBackend::install(&textures);
  }
  void TearDown() override {
    RenderBackend::install(nullptr);
    EntityBuilder::setCollisionShapeHook(nullptr);
    EntityBuilder::setHandlerFactory(nullptr);
    Log::setSink(nullptr);
    EntityManager::get().clear();
  }
  // Parses one scene text.
  static void parse(const std::string& xml) {
    // A fatal assertion here only returns from parse, not from the test, so a failed parse shows
    // up again as missing entities in the caller's checks.
    XMLSceneParser parser;
    std::istringstream in(xml);
    ASSERT_TRUE(parser.xmlParseStream(in, "inline"));
  }
  static MeshRenderComp* meshOf(const char* name) {
    // Yields null both for an unknown name and for an entity that has no mesh component, which is
    // how the trigger and spline cases are told apart from built ones.
    Entity* e = EntityManager::get().getEntityByName(name);
    return e ? e->getComponent<MeshRenderComp>() : nullptr;
  }
  // Every texture name resolves to a distinct fake pointer.
  class NamedTextures : public RenderBackend {
   public:
    BaseTexture* namedTexture(const char* name) override {
      auto it = ids.find(name);
      // A name's first lookup stores 0x100 times one more than the map's size, so the first name
      // gets 0x100 and the second 0x200; tests then compare material slots against ids[name].
      if (it == ids.end()) it = ids.emplace(name, reinterpret_cast<BaseTexture*>(0x100 * (ids.size() + 1))).first;
      return it->second;
    }
    std::map<std::string, BaseTexture*> ids;
  } textures;
};

}  // namespace

// Traced from the cases: no stage gives 1, forward 0, transparent 2, transparent_layerN gives N+1
// (layer2 is 3, layer5 is 6), cloth moves a forward mesh back to stage 1 with its own technique,
// vegetation overrides transparent_layer3 to stage 1, and an unknown mesh_type keeps the defaults.
TEST_F(BuilderTest, StageAndMeshTypePickStageTechniqueAndVegetation) {
  struct Case { const char* attrs; int stage; const char* technique; bool vegetation; } cases[] = {
      {"", 1, "tech_deferred_gbuffer", false},
      {"stage='forward'", 0, "tech_forward", false},
      {"stage='transparent'", 2, "tech_deferred_gbuffer_transparent", false},
      {"stage='transparent_layer2'", 3, "tech_deferred_gbuffer_transparent", false},
      {"stage='transparent_layer5'", 6, "tech_deferred_gbuffer_transparent", false},
      {"stage='forward' mesh_type='cloth'", 1, "tech_deferred_cloth", false},
      {"stage='transparent_layer3' mesh_type='vegetation'", 1, "tech_deferred_vegetation", true},
      {"mesh_type='unknown'", 1, "tech_deferred_gbuffer", false},
  };
  // All cases go into one scene and one parse; the object names o0, o1, ... index back into cases.
  std::string xml = "<scene>";
  for (size_t i = 0; i < std::size(cases); ++i)
    xml += "<obj template='atrezzo' name='o" + std::to_string(i) + "'><mesh name='m' " + cases[i].attrs +
           "/></obj>";
  parse(xml + "</scene>");
  for (size_t i = 0; i < std::size(cases); ++i) {
    MeshRenderComp* mc = meshOf(("o" + std::to_string(i)).c_str());
    ASSERT_NE(mc, nullptr) << cases[i].attrs;
    EXPECT_EQ(mc->getRenderStage(), cases[i].stage) << cases[i].attrs;
    EXPECT_STREQ(mc->getTechnique(), cases[i].technique) << cases[i].attrs;
    EXPECT_EQ(mc->isVegetation(), cases[i].vegetation) << cases[i].attrs;
    // Every object names mesh 'm', so all of them must share the single MeshManager entry for that
    // name.
    EXPECT_EQ(mc->getMesh(), MeshManager::get().getMesh("m"));
  }
  EXPECT_EQ(g_collisions.size(), std::size(cases));  // every mesh also shapes the collider
}

// From the expected names: a bare mat becomes "no_material_name_1", a named one appends diffuse,
// normal, specular and glossiness names and the map channel, diffuse_cube is not part of the name,
// and the one with map_channel 7 and only reflection and self-illumination maps keeps just its
// name.
TEST_F(BuilderTest, MaterialNamesComposeFromTheirTextures) {
  parse(
      "<scene><obj template='atrezzo' name='a'><mesh name='m'/>"
      "<mat/>"
      "<mat name='rock' diffuse='rock_d' normalmap='rock_n' map_channel='1'/>"
      "<mat name='c' diffuse_cube='sky' diffuse='d' specularmap='s' glossinessmap='g' map_channel='2'/>"
      "<mat name='x' map_channel='7' reflectionmap='r' selfillummap='si'/>"
      "</obj></scene>");
  MeshRenderComp* mc = meshOf("a");
  ASSERT_NE(mc, nullptr);
  // One material per mat element, kept in document order.
  ASSERT_EQ(mc->getMaterialCount(), 4);
  EXPECT_EQ(mc->getMaterial(0)->getName(), "no_material_name_1");
  EXPECT_EQ(mc->getMaterial(1)->getName(), "rock_rock_d_rock_n_1");
  EXPECT_EQ(mc->getMaterial(2)->getName(), "c_d_s_g_2");
  EXPECT_EQ(mc->getMaterial(3)->getName(), "x");
  EXPECT_EQ(mc->getMaterial(1)->diffuse, textures.ids["rock_d"]);
  // The glossinessmap attribute ends up in the lightmap slot, not in a separate glossiness field.
  EXPECT_EQ(mc->getMaterial(2)->lightmap, textures.ids["g"]);
  EXPECT_EQ(mc->getMaterial(2)->getMapChannel(), 2);
  EXPECT_EQ(mc->getMaterial(3)->reflectionMap, textures.ids["r"]);
}

// The trigger's mesh shapes its collider but makes no mesh component, the spline's mesh neither
// renders nor shapes anything, and a collision_mesh shapes without rendering; g_collisions keeps
// document order, so "t:box" comes before "c:hull".
TEST_F(BuilderTest, TriggersShapeOnlyTheColliderAndSplinesIgnoreTheMesh) {
  parse(
      "<scene>"
      "<obj template='trigger' name='t'><mesh name='box'/><mat name='m'/><rgb_multiply rgb_multiply='x'/></obj>"
      "<obj template='spline' name='s'><mesh name='path'/></obj>"
      "<obj template='atrezzo' name='c'><collision_mesh name='hull'/></obj>"
      "</scene>");
  EXPECT_EQ(meshOf("t"), nullptr);
  EXPECT_EQ(meshOf("s"), nullptr);
  EXPECT_EQ(meshOf("c"), nullptr);
  EXPECT_EQ(g_collisions, (std::vector<std::string>{"t:box", "c:hull"}));
}

// Within material g, five mix_map elements across the top level and one nested mix give four
// collected textures, with the nested level's t4 ahead of t1; the nine-slot buffer leaves room to
// spare.
TEST_F(BuilderTest, BlendElementsBuildChainsAndIgnoreWhatHasNoOpenLevel) {
  parse(
      "<scene><obj template='atrezzo' name='a'><mesh name='m'/>"
      "<mix><mix_map bitmap='lost'/></mix>"  // no material open: ignored, and its end pops nothing
      "<mat name='g'>"
      "<mix_diffuse><mix_map bitmap='t1'/><mix_map bitmap='t2'/><mix_map bitmap='t3'/>"
      "<mix><mix_map bitmap='t4'/><mix_map bitmap='skip' is_mix='1'/></mix></mix_diffuse>"
      "<mix_normal><mix_map/></mix_normal>"
      "</mat>"
      "<mat name='deep'><mix_diffuse><mix><mix><mix><mix><mix><mix><mix><mix_map bitmap='d'/>"
      "</mix></mix></mix></mix></mix></mix></mix><mix_map bitmap='top'/></mix_diffuse></mat>"
      "</obj></scene>");
  MeshRenderComp* mc = meshOf("a");
  ASSERT_NE(mc, nullptr);
  ASSERT_EQ(mc->getMaterialCount(), 2);
  // Any blend chain switches the component to the mix variant of the G-buffer technique.
  EXPECT_STREQ(mc->getTechnique(), "tech_deferred_gbuffer_mix");
  const Material* g = mc->getMaterial(0);
  ASSERT_NE(g->diffuseMix, nullptr);
  BaseTexture* sent[9];
  ASSERT_EQ(g->diffuseMix->collect(sent, 9), 4);
  EXPECT_EQ(sent[0], textures.ids["t4"]);
  EXPECT_EQ(sent[1], textures.ids["t1"]);
  ASSERT_NE(g->normalMix, nullptr);
  ASSERT_EQ(g->normalMix->collect(sent, 9), 1);
  // A mix_map with no bitmap attribute asks the backend for a texture named "teapot".
  EXPECT_EQ(sent[0], textures.ids["teapot"]);
  // Levels past six are ignored and their ends do not unbalance the stack: "top" lands in the first node.
  const Material* deep = mc->getMaterial(1);
  // Only the count being at least one and the last entry of the first node are checked here.
  const int n = deep->diffuseMix->collect(sent, 9);
  ASSERT_GE(n, 1);
  EXPECT_EQ(deep->diffuseMix->getTexture(deep->diffuseMix->getCount() - 1), textures.ids["top"]);
}

// "sky" tries bmp, jpg and then tga and stops at the first hit, so sky.png is never asked for;
// "nothing" makes six loader calls, and because only skybox.dds returns 0x20, skybox.dds must be
// among them; the third call finds "nothing" cached under its own name and loads nothing.
TEST(CubeTextureCache, FirstExtensionFoundElseTheSkyboxCachedUnderTheName) {
  // Static storage lets the capture-free loader lambda reach the list; clear() resets it for
  // repeated runs in one process.
  static std::vector<std::string> tried;
  tried.clear();
  CubeTextureCache cache;
  cache.setLoader([](const std::string& path, std::string*) -> BaseTexture* {
    tried.push_back(path);
    if (path == "data/cube_texture/sky.tga" || path == "data/cube_texture/sky.png")
      return reinterpret_cast<BaseTexture*>(0x10);
    if (path == "data/cube_texture/skybox.dds") return reinterpret_cast<BaseTexture*>(0x20);
    return nullptr;
  });
  EXPECT_EQ(cache.getCubeTexture("sky"), reinterpret_cast<BaseTexture*>(0x10));
  EXPECT_EQ(tried, (std::vector<std::string>{"data/cube_texture/sky.bmp", "data/cube_texture/sky.jpg",
                                             "data/cube_texture/sky.tga"}));
  tried.clear();
  EXPECT_EQ(cache.getCubeTexture("nothing"), reinterpret_cast<BaseTexture*>(0x20));
  EXPECT_EQ(tried.size(), 6u);
  tried.clear();
  EXPECT_EQ(cache.getCubeTexture("nothing"), reinterpret_cast<BaseTexture*>(0x20));
  EXPECT_TRUE(tried.empty());
}

// A file that is there but does not load is passed over like a missing one and named
// once, with what stands in: the skybox, or nothing when the skybox is the damaged one.
TEST(CubeTextureCache, DamagedFileIsNamedOnceWithItsStandIn) {
  static std::vector<std::string> errors;
  static bool skyboxDamaged;
  errors.clear();
  // Resets the once-per-message memory so a report logged by an earlier test cannot hide this one.
  Log::resetOnce();
  Log::setSink([](LogLevel level, const char* text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  CubeTextureCache cache;
  cache.setLoader([](const std::string& path, std::string* why) -> BaseTexture* {
    // sky.dds always fails with a reason written through why; skybox.dds fails the same way only
    // while skyboxDamaged is set.
    if (path == "data/cube_texture/sky.dds" || (skyboxDamaged && path == "data/cube_texture/skybox.dds")) {
      *why = path + ": truncated";
      return nullptr;
    }
    return path == "data/cube_texture/skybox.dds" ? reinterpret_cast<BaseTexture*>(0x20) : nullptr;
  });
  skyboxDamaged = false;
  EXPECT_EQ(cache.getCubeTexture("sky"), reinterpret_cast<BaseTexture*>(0x20));
  // After clear() the name is looked up and loaded again, yet errors still holds one entry: the
  // failure is named once across both lookups.
  cache.clear();
  EXPECT_EQ(cache.getCubeTexture("sky"), reinterpret_cast<BaseTexture*>(0x20));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "cube texture data/cube_texture/sky.dds: truncated; data/cube_texture/skybox.dds stands in");
  errors.clear();
  skyboxDamaged = true;
  // Both lookups end at the damaged skybox.dds, so both give null, and the single error shows the
  // skybox failure is not reported a second time.
  EXPECT_EQ(cache.getCubeTexture("skybox"), nullptr);
  EXPECT_EQ(cache.getCubeTexture("elsewhere"), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("data/cube_texture/skybox.dds: truncated; nothing stands in"), std::string::npos)
      << errors[0];
  // Sink and once-memory are reset so later tests start with neither.
  Log::setSink(nullptr);
  Log::resetOnce();
}

// Reads scene files from data on disk; the scene name is set before parsing and cleared at the end
// so later tests see an empty one.
TEST_F(BuilderTest, SampleLevelLoadsWithItsMeshesAndHierarchy) {
  MeshManager::get().setSceneName("scene0");
  {
    // The parser lives in its own block and is gone before any entity is checked.
    XMLSceneParser parser;
    for (const char* f : {"scene0", "scene0_collision", "scene0_rocks", "scene0_vasijas"})
      parser.xmlParseFile(std::string("data/scenes/scene0/") + f + ".xml");  // absent files are skipped
  }
  EntityManager& em = EntityManager::get();
  ASSERT_NE(em.getEntityByTag("camera"), nullptr);
  // Expected world translations, read from the matrix's fourth row (_41, _42, _43): vasija_01 sits
  // at the same x as its parent pillar_left.
  struct Case { const char* name; const char* mesh; const char* parent; float x, y, z; } cases[] = {
      {"ground", "ground", nullptr, 0, 0, 0},          {"pillar_left", "pillar", "ground", -3, 0, 0},
      {"pillar_right", "pillar", "ground", 3, 0, 0},   {"rock_01", "rock", "ground", 5, 0, -4},
      {"vasija_01", "box", "pillar_left", -3, 4.5f, 0}};
  for (const Case& c : cases) {
    Entity* e = em.getEntityByName(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    MeshRenderComp* mc = e->getComponent<MeshRenderComp>();
    ASSERT_NE(mc, nullptr) << c.name;
    EXPECT_TRUE(mc->getMesh()->hasBuffers()) << c.name << " (data/mesh is written by the build)";
    EXPECT_EQ(mc->getMesh(), MeshManager::get().getMesh(c.mesh));
    EXPECT_EQ(mc->getMaterialCount(), 1) << c.name;
    Entity* parent = e->getParentEntity();
    EXPECT_EQ(parent ? parent->getName() : std::string(), c.parent ? c.parent : "") << c.name;
    const D3DXMATRIX& w = e->getTransform()->getMatrix();
    EXPECT_NEAR(w._41, c.x, 1e-4) << c.name;
    EXPECT_NEAR(w._42, c.y, 1e-4) << c.name;
    EXPECT_NEAR(w._43, c.z, 1e-4) << c.name;
  }
  // Both pillars share one mesh and, through equal names, one material id.
  MeshRenderComp* l = em.getEntityByName("pillar_left")->getComponent<MeshRenderComp>();
  MeshRenderComp* r = em.getEntityByName("pillar_right")->getComponent<MeshRenderComp>();
  EXPECT_EQ(l->getMesh(), r->getMesh());
  EXPECT_EQ(l->getMaterial(0)->getId(), r->getMaterial(0)->getId());
  MeshManager::get().setSceneName("");
}
