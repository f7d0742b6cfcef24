// The level's platform, mechanism and prop templates read from a scene file:
// which components each attaches and in which order, the tag, the body's kind,
// the rigid animation's switches, the technique and stage, the terrain's
// vertex cut-off; and every template name of the table is one the game knows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/XMLSceneParser.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/builders/MechanismBuilders.h"
#include "game/gameplay/mechanisms/AirjetComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"

namespace {

// Fixture for the platform and prop templates. It registers the builders and, at teardown, clears
// the entity, gameplay and event managers that built components may have filled.
class MechanismTemplates : public ::testing::Test {
 protected:
  void SetUp() override { registerSceneBuilders(); }
  void TearDown() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    EventDispatcher::get().clear();
  }
  // Parses the given obj elements inside a scene root and asserts the parse succeeded.
  static void parse(const std::string& objs) {
    XMLSceneParser parser;
    std::istringstream in("<scene>" + objs + "</scene>");
    ASSERT_TRUE(parser.xmlParseStream(in, "scene"));
  }
  // Component type names in attach order, so rows check order as well as presence.
  static std::vector<std::string> componentsOf(const Entity* e) {
    std::vector<std::string> names;
    for (const Component* c : e->getComponents()) names.push_back(c->getTypeName());
    return names;
  }
};

// Each row gives a template, a name, the expected tag (the template word itself), the components
// after the transform, the body kind, and the rigid animation's autoPlay and repeats.
TEST_F(MechanismTemplates, EachTemplateAttachesItsComponentsInOrder) {
  const struct {
    const char* templ;
    const char* name;
    const char* tag;
    std::vector<std::string> components;  // after the transform
    int body;                             // -1 none, 0 mass-0, 1 static
    // Both switches are 0 or 1 and are compared as booleans. The name matters: win_animated
    // appears twice, and only door expects repeats.
    int autoPlay, repeats;                // autoPlay -1: no rigid animation
  } rows[] = {
      {"terrain", "t1", "terrain", {"ColliderComp", "DynamicRigidbodyComp"}, 0, -1, -1},
      {"terreno", "t2", "terreno", {"ColliderComp", "DynamicRigidbodyComp"}, 0, -1, -1},
      {"bridge", "b", "bridge", {"ColliderComp", "DynamicRigidbodyComp", "FallingBridgeComp"}, 0, -1, -1},
      {"dash_rigidanim", "d", "dash_rigidanim", {"ColliderComp", "DynamicRigidbodyComp", "FallingBridgeComp"}, 1, -1, -1},
      {"kinematic_rotator", "k", "kinematic_rotator", {"ColliderComp", "DynamicRigidbodyComp"}, 1, -1, -1},
      {"galleta_centro", "galleta_centro", "galleta_centro",
       {"ColliderComp", "DynamicRigidbodyComp", "GalletaCentroComp"}, 0, -1, -1},
      {"trigger_start_anim", "lift_platform", "trigger_start_anim",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp"}, 1, 0, 0},
      {"ventilador", "fan", "ventilador",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "VentiladorComp"}, 1, 1, 1},
      {"smash_rigidanim", "smash_step_1", "smash_rigidanim",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "SmashAnimByDistanceComp"}, 0, 0, 0},
      {"galleta_rigidanim", "galleta1", "galleta_rigidanim",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "SmashAnimComp"}, 1, 0, 0},
      {"trigger_rigidanim", "p_floating_camino001", "trigger_rigidanim",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "RisePlatformComp", "SoundComp"}, 1, 0, 0},
      {"trigger_visible_rigidanim", "v", "trigger_visible_rigidanim",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "VisibleRigidAnimComp"}, 1, 0, 0},
      {"win_animated", "puerta2", "win_animated",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "WinCombatAnimComp"}, 1, 0, 0},
      {"win_animated", "door", "win_animated",
       {"ColliderComp", "DynamicRigidbodyComp", "RigidAnimationComp", "WinCombatAnimComp"}, 1, 0, 1},
      {"airjet", "jet", "airjet",
       {"ColliderComp", "DynamicRigidbodyComp", "AirjetComp", "ParticleGroupComp", "SoundComp"}, 0, -1, -1},
      {"smash_platform_manager", "spm", "smash_platform_manager", {"SmashPlatformManager"}, -1, -1, -1},
  };
  std::string scene;
  // All rows go into one scene, one bare obj each, with no transform or mesh.
  for (const auto& r : rows) scene += std::string("<obj template=\"") + r.templ + "\" name=\"" + r.name + "\"/>";
  parse(scene);
  for (const auto& r : rows) {
    std::vector<Entity*> named;
    // Exactly one match is required, so no two rows may share a name.
    EntityManager::get().getEntitiesByName(named, r.name, false);
    ASSERT_EQ(named.size(), 1u) << r.name;
    const Entity* e = named[0];
    EXPECT_EQ(e->getTag(), r.tag) << r.templ;
    // TransformComp always comes first, followed by the row's own list.
    std::vector<std::string> expected{"TransformComp"};
    expected.insert(expected.end(), r.components.begin(), r.components.end());
    EXPECT_EQ(componentsOf(e), expected) << r.templ << " " << r.name;
    const DynamicRigidbodyComp* body = e->getComponent<DynamicRigidbodyComp>();
    if (r.body >= 0) {
      ASSERT_NE(body, nullptr) << r.templ;
      // Every body built here has mass 0; the row's 0 or 1 decides only staticBody.
      EXPECT_EQ(body->mass, 0.0f) << r.templ;
      EXPECT_EQ(body->staticBody, r.body == 1) << r.templ;
    }
    const RigidAnimationComp* animation = e->getComponent<RigidAnimationComp>();
    if (r.autoPlay >= 0) {
      ASSERT_NE(animation, nullptr) << r.templ;
      EXPECT_EQ(animation->getAutoPlay(), r.autoPlay == 1) << r.name;
      // -1: as the path's file says (the sample paths without a file say no).
      EXPECT_EQ(animation->getRepeats(), r.repeats == 1) << r.name;
    }
  }
  // The airjet's built-in target height of 8 and ascent rate of 550.
  const AirjetComp* jet = EntityManager::get().getEntityByName("jet")->getComponent<AirjetComp>();
  EXPECT_EQ(jet->targetHeight, 8.0f);
  EXPECT_EQ(jet->ascentRate, 550.0f);
}

// Builders are driven directly here. A terrain's vertex count decides whether it keeps its
// rigidbody, while the animated templates keep theirs even at 10000 vertices.
TEST_F(MechanismTemplates, LargeTerrainLosesItsBodyAndTheAnimatedOnesNever) {
  const struct {
    const char* templ;
    uint32_t vertices;
    bool keepsBody;
  } rows[] = {
      {"terrain", 9999, true},          {"terrain", 10000, false},           {"terreno", 10000, false},
      {"smash_rigidanim", 10000, true}, {"galleta_rigidanim", 10000, true}, {"trigger_rigidanim", 10000, true},
      {"trigger_visible_rigidanim", 10000, true}, {"win_animated", 10000, true},
  };
  for (const auto& r : rows) {
    // A mesh with only a header, its vertexCount set and no vertex or index data.
    Mesh mesh;
    MeshHeader header;
    header.vertexCount = r.vertices;
    mesh.setData(header, {}, std::vector<uint8_t>(), std::vector<uint8_t>());
    Entity* e = new Entity;
    e->setName("big");
    EntityManager::get().addEntity(e);
    // The builder is picked from the template word by hand, and win_animated falls to the final
    // else.
    std::unique_ptr<EntityBuilder> builder;
    const std::string t = r.templ;
    if (t == "terrain" || t == "terreno") builder.reset(new TerrainBuilder);
    else if (t == "smash_rigidanim") builder.reset(new SmashRigidAnimBuilder);
    else if (t == "galleta_rigidanim") builder.reset(new GalletaRigidAnimBuilder);
    else if (t == "trigger_rigidanim") builder.reset(new TriggerRigidAnimBuilder);
    else if (t == "trigger_visible_rigidanim") builder.reset(new VisibleRigidAnimBuilder);
    else builder.reset(new WinRigidAnimBuilder);
    // The render component is attached between beginEntity and endEntity, so endEntity sees the
    // mesh and its vertex count.
    builder->beginEntity(e);
    auto* render = new MeshRenderComp;
    render->setMesh(&mesh);
    e->addComponent(render);
    builder->endEntity(e);
    // Terrain keeps its body at 9999 vertices, but terrain and terreno both lose it at 10000.
    EXPECT_EQ(e->getComponent<DynamicRigidbodyComp>() != nullptr, r.keepsBody) << r.templ << " " << r.vertices;
    EXPECT_NE(e->getComponent("ColliderComp"), nullptr) << "the shape stays on the collider";
    // The mesh is local to this iteration, so the render component lets go of it before the
    // entities are cleared.
    render->setMesh(nullptr);
    EntityManager::get().clear();
  }
}

// Bone-animated templates over an empty mesh at (4, 5, 6). Each gains BonesAnimationComp, the
// skinned cloth technique at stage 1, and mesh bounds reaching -1 in x and 1 in y. The two
// platform templates also get an animator and a SoundComp and move to the origin, while the prop
// stays where it was.
TEST_F(MechanismTemplates, BonePropsEndWithTheirSkinnedLookAndPlatformsAtTheOrigin) {
  const struct {
    const char* templ;
    const char* animator;  // null: none besides the bones
    bool atOrigin;
  } rows[] = {{"smash_bones_anim", "SmashAnimByDistanceComp", true},
              {"win_bones_anim", "WinCombatAnimComp", true},
              {"atrezzo_anim_bones", nullptr, false}};
  for (const auto& r : rows) {
    Mesh mesh;
    Entity* e = new Entity;
    e->setName("bones");
    e->setPosition(Vector3(4.0f, 5.0f, 6.0f));
    EntityManager::get().addEntity(e);
    auto* render = new MeshRenderComp;
    render->setMesh(&mesh);
    e->addComponent(render);
    std::unique_ptr<EntityBuilder> builder;
    const std::string t = r.templ;
    if (t == "smash_bones_anim") builder.reset(new SmashBonesAnimBuilder);
    else if (t == "win_bones_anim") builder.reset(new WinBonesAnimBuilder);
    else builder.reset(new AttrezzoBonesAnimBuilder);
    builder->beginEntity(e);
    builder->endEntity(e);
    EXPECT_NE(e->getComponent("BonesAnimationComp"), nullptr) << r.templ;
    if (r.animator != nullptr) {
      EXPECT_NE(e->getComponent(r.animator), nullptr) << r.templ;
      EXPECT_NE(e->getComponent("SoundComp"), nullptr) << r.templ;
    }
    // Only x and y are compared, so a z left at 6 still counts as the origin.
    EXPECT_EQ(e->getPosition().x == 0.0f && e->getPosition().y == 0.0f, r.atOrigin) << r.templ;
    EXPECT_STREQ(render->getTechnique(), "tech_deferred_cloth_skin") << r.templ;
    EXPECT_EQ(render->getRenderStage(), 1) << r.templ;
    EXPECT_FLOAT_EQ(mesh.getBounds().max.y, 1.0f) << r.templ;
    EXPECT_FLOAT_EQ(mesh.getBounds().min.x, -1.0f) << r.templ;
    render->setMesh(nullptr);
    EntityManager::get().clear();
  }
}

// Every word in the table must be known to the parser.
TEST_F(MechanismTemplates, EveryTemplateOfTheTableIsKnown) {
  const char* const table[] = {
      "hun", "po", "enemy", "skybox", "bridge", "terrain", "terreno", "p invisible", "kinematic_rotator",
      "dynamic_rigidbody", "trigger_start_anim", "kinematic_player", "airjet", "ventilador", "rotator", "trigger",
      "particles", "smash_rigidanim", "smash_bones_anim", "galleta_centro", "galleta_rigidanim", "dash_rigidanim",
      "trigger_rigidanim", "invisible_rigidanim", "trigger_visible_rigidanim", "win_animated", "spline",
      "mainCamera", "light", "eventMonitor", "camera", "camera_rigidanim", "victory_condition", "atrezzo",
      "atrezzo_anim_bones", "atrezzo_rigidanim", "firefly", "mirror_player_rigidanim", "mirror_player", "candle",
      "checkpoint", "glass", "collision", "game_handler", "nubes", "reflected_entity", "player_reflection",
      "smash_platform_manager", "ragdoll_test", "wind_sound", "wisps", "sound", "win_bones_anim",
      "wf_sound_particle", "background_sound", "smash_sound", "mask_manager", "the_other", "mirror_manager"};
  for (const char* t : table) EXPECT_TRUE(XMLSceneParser::isKnownTemplate(t)) << t;
  // Matching is case-sensitive, so Terrain, unlike terrain, is not a template.
  EXPECT_FALSE(XMLSceneParser::isKnownTemplate("Terrain"));
}

}  // namespace
