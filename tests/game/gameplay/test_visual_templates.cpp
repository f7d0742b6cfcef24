// The sky, light, mirror, glass, cloud, reflection, dark-double, particle,
// candle and spline templates read from one scene file through the level's
// builders: what each object becomes (components in order, tag, technique,
// stage, whether its mesh is drawn, its parent) and the settings each template
// gives its components.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/animation/SplineComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/gameplay/MirrorControllers.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticlesBuilder.h"
#include "game/physics/CollisionMeshCache.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/render/CubeMapManager.h"
#include "game/render/LightComp.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshElementBuilder.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/ReflectedEntityCubeMap.h"

namespace {

class VisualTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSceneBuilders();
    registerParticleBuilders();
    MeshElementBuilder::install();  // the mesh and mat elements, as the render manager installs them
    // The sample level's meshes and collision meshes, as its load points the caches at them.
    MeshManager::get().setSceneName("scene0");
    CollisionMeshCache::get().setCurrentSceneName("scene0");
  }
  void TearDown() override {
    EntityBuilder::setHandlerFactory(nullptr);
    MeshManager::get().setSceneName("");
    CollisionMeshCache::get().clearSceneOverride();
    GameplayManager::get().clear();
    AIManager::get().clear();
    EntityManager::get().clear();
    CubeMapManager::get().clear();
    EventDispatcher::get().clear();
  }
  static Entity* named(const char* name) { return EntityManager::get().getEntityByName(name); }
  static std::vector<std::string> componentNames(const Entity* e) {
    std::vector<std::string> names;
    for (const Component* c : e->getComponents()) names.push_back(c->getTypeName());
    return names;
  }
};

TEST_F(VisualTemplates, EachTemplateAttachesItsComponentsAndLook) {
  if (!std::ifstream("data/animation/po/po.csf").good() || !std::ifstream("data/animation/hun/hun.csf").good())
    GTEST_SKIP() << "data/animation not generated (build the chargen_data target)";
  std::vector<std::string> errors;
  static std::vector<std::string>* sink = nullptr;
  sink = &errors;
  Log::setSink([](LogLevel level, const char* text) {
    if (level == LogLevel::Error) sink->push_back(text);
  });
  XMLSceneParser parser;
  const bool parsed = parser.xmlParseFile("tests/data/scenes/visual_templates.xml");
  EntityManager::get().findPlayer();  // initialises what the scene made, as a level load does
  Log::setSink(nullptr);
  ASSERT_TRUE(parsed);

  const char* const kBlurred = "tech_reflectance_deferred_gbuffer_blurred";
  struct Row {
    const char* name;
    const char* tag;
    std::vector<std::string> components;
    const char* technique;  // null: no mesh
    int stage;
    bool drawn;          // the mesh is switched on (a dark double waits for the level script)
    const char* parent;  // null: none
  } rows[] = {
      {"sky", "skybox", {"TransformComp", "MeshRenderComp", "SkyboxController", "HDREffectsController"},
       "tech_skybox_cube_gbuffer", 1, true, nullptr},
      {"lamp", "pointlight", {"TransformComp", "LightComp"}, nullptr, 0, false, nullptr},
      {"sun", "directionallight", {"TransformComp", "LightComp"}, nullptr, 0, false, nullptr},
      {"mirror_near", "mirror_player", {"TransformComp", "ColliderComp", "MeshRenderComp", "CubemapFinder"},
       "tech_reflectance_deferred_gbuffer", 1, true, nullptr},
      {"mirror_far", "mirror_player", {"TransformComp", "ColliderComp", "MeshRenderComp", "CubemapFinder"}, kBlurred,
       1, true, nullptr},
      {"fan", "mirror_player_rigidanim", {"TransformComp", "RigidAnimationComp", "MeshRenderComp", "CubemapFinder"},
       kBlurred, 1, true, nullptr},
      {"pane", "glass",
       {"TransformComp", "ColliderComp", "DynamicRigidbodyComp", "GlassMaterialComp", "MeshRenderComp"},
       "tech_deferred_gbuffer_glass", 2, true, nullptr},
      {"clouds", "nubes", {"TransformComp", "MeshRenderComp"}, "tech_deferred_gbuffer_nubes", 2, true, nullptr},
      {"po_reflection", "reflected_entity", {"TransformComp", "AnimationComp", "MeshRenderComp"},
       "tech_deferred_gbuffer_po_skin_reflected", 3, false, "player_reflection"},
      {"player_reflection", "player_reflection", {"TransformComp", "MirrorHiddenEntityController"}, nullptr, 0, false,
       nullptr},
      {"hun_reflection", "reflected_entity", {"TransformComp", "AnimationComp", "MeshRenderComp"},
       "tech_deferred_gbuffer_player_skin_reflected", 3, false, nullptr},
      {"po_the_other", "the_other",
       {"TransformComp", "AnimationComp", "MeshRenderComp", "TheOtherRenderController", "CubemapFinder", "CubeMap",
        "CubemapController"},
       "tech_deferred_gbuffer_the_other_skin", 2, false, nullptr},
      {"hun_the_other", "the_other",
       {"TransformComp", "AnimationComp", "MeshRenderComp", "TheOtherRenderController", "CubemapFinder", "CubeMap",
        "CubemapController"},
       "tech_deferred_gbuffer_the_other_skin", 2, false, nullptr},
      {"humo", "particles", {"TransformComp", "ParticleGroupComp"}, nullptr, 0, false, nullptr},
      {"fog", "particles", {"TransformComp", "ParticleGroupComp"}, nullptr, 0, false, nullptr},
      {"candle_a", "candle", {"TransformComp", "CandleComp", "ParticleGroupComp"}, nullptr, 0, false, nullptr},
      {"cameraspline", "spline", {"TransformComp", "SplineComp"}, nullptr, 0, false, nullptr},
      {"no_such_path", "spline", {"TransformComp", "SplineComp"}, nullptr, 0, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Entity* e = named(r.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTag(), r.tag);
    EXPECT_EQ(componentNames(e), r.components);
    const MeshRenderComp* mesh = e->getComponent<MeshRenderComp>();
    if (r.technique != nullptr) {
      ASSERT_NE(mesh, nullptr);
      ASSERT_NE(mesh->getMesh(), nullptr);
      EXPECT_GT(mesh->getMesh()->getHeader().vertexCount, 0u);
      EXPECT_STREQ(mesh->getTechnique(), r.technique);
      EXPECT_EQ(mesh->getRenderStage(), r.stage);
      EXPECT_EQ(mesh->isActive(), r.drawn);
    }
    const Entity* parent = e->getParentEntity();
    EXPECT_EQ(parent != nullptr ? parent->getName() : std::string(), r.parent != nullptr ? r.parent : "");
  }

  // The sky is never culled and steps its own look before it is drawn.
  const MeshRenderComp* sky = named("sky")->getComponent<MeshRenderComp>();
  ASSERT_NE(sky->getMesh(), nullptr);
  EXPECT_EQ(sky->getMesh()->getBounds().min.x, FLT_MAX);
  EXPECT_EQ(sky->getMesh()->getBounds().max.y, -FLT_MAX);
  EXPECT_EQ(sky->getPreRenderComponent(), named("sky")->getComponent("SkyboxController"));

  // A point light keeps its colour as read; a later directional child wins, and places the
  // entity again.
  const LightComp* lamp = named("lamp")->getComponent<LightComp>();
  EXPECT_EQ(lamp->getType(), 1);
  EXPECT_EQ(named("lamp")->getPosition(), Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(lamp->getColor()[0], 255.0f);
  EXPECT_FLOAT_EQ(lamp->getColor()[1], 128.0f);
  EXPECT_FLOAT_EQ(lamp->getColor()[2], 0.0f);
  EXPECT_FLOAT_EQ(lamp->getIntensity(), 2.0f);
  EXPECT_FLOAT_EQ(lamp->getMinRadius(), 0.5f);
  EXPECT_FLOAT_EQ(lamp->getMaxRadius(), 3.0f);
  const LightComp* sun = named("sun")->getComponent<LightComp>();
  EXPECT_EQ(sun->getType(), 0);
  EXPECT_EQ(named("sun")->getPosition(), Vector3(10, 20, 30));
  EXPECT_FLOAT_EQ(sun->getColor()[1], 0.92941183f);  // 237 / 255
  EXPECT_TRUE(sun->isShadowCaster());
  EXPECT_EQ(sun->getSplitCount(), 4);
  EXPECT_NEAR(sun->getDirection().y, -1.0f, 1e-6f);

  // Only the far mirror ripples its reflection, under its own material name.
  EXPECT_NE(named("mirror_near")->getComponent<MeshRenderComp>()->getMaterial(0)->getName(), "normal_mirrors");
  EXPECT_EQ(named("mirror_far")->getComponent<MeshRenderComp>()->getMaterial(0)->getName(), "normal_mirrors");
  const RigidAnimationComp* swing = named("fan")->getComponent<RigidAnimationComp>();
  EXPECT_TRUE(swing->getAutoPlay());
  EXPECT_TRUE(swing->getRepeats());

  EXPECT_EQ(named("pane")->getComponent<DynamicRigidbodyComp>()->mass, 0.0f);
  EXPECT_EQ(named("pane")->getComponent<MeshRenderComp>()->getPreRenderComponent(),
            named("pane")->getComponent("GlassMaterialComp"));

  // The adopted figure stands where its holder stands; the one read later stays put.
  EXPECT_EQ(named("po_reflection")->getPosition(), Vector3(2, 0, 2));
  EXPECT_EQ(named("hun_reflection")->getPosition(), Vector3(7, 0, 7));
  EXPECT_EQ(named("player_reflection")->getComponent<MirrorHiddenEntityController>()->findReflectedComponent(),
            named("po_reflection")->getComponent<MeshRenderComp>());

  struct Double {
    const char* name;
    const char* mask;
  } doubles[] = {{"po_the_other", "po_mask"}, {"hun_the_other", "hun_mask"}};
  for (const Double& d : doubles) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(named(d.name)->getComponent<TheOtherRenderController>()->maskName, d.mask);
    const auto* cube = dynamic_cast<const ReflectedEntityCubeMap*>(named(d.name)->getComponent("CubeMap"));
    ASSERT_NE(cube, nullptr);
    EXPECT_FALSE(cube->drawSkybox);
    EXPECT_FALSE(cube->getRenderScene());
    EXPECT_FALSE(cube->getUseControllerEntity());
    EXPECT_FALSE(cube->isActive());
  }

  // A particles object plays the group named after it, or only the one its particle_type names.
  ParticleGroupComp fire;
  fire.loadGroup("fire");
  ASSERT_FALSE(fire.systems.empty());
  EXPECT_EQ(named("humo")->getComponent<ParticleGroupComp>()->name, "humo");
  EXPECT_EQ(named("fog")->getComponent<ParticleGroupComp>()->name, "fire");
  EXPECT_EQ(named("fog")->getComponent<ParticleGroupComp>()->systems.size(), fire.systems.size());
  EXPECT_EQ(named("candle_a")->getComponent<ParticleGroupComp>()->name, "fire");

  // A spline reads its path named after it; one whose file does not read is kept empty, with an error.
  EXPECT_GT(named("cameraspline")->getComponent<SplineComp>()->getPointCount(), 1u);
  EXPECT_EQ(named("no_such_path")->getComponent<SplineComp>()->getPointCount(), 0u);
  bool reported = false;
  for (const std::string& text : errors) reported = reported || text.find("no_such_path") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
