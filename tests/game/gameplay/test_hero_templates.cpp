// The scene templates the player side serves: the builders chosen by the
// template word, the component-only templates, the player entity made once
// hun and po exist, and the player's capsule from hun's mesh.
#include <gtest/gtest.h>

#include <sstream>

#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/animation/SplineComp.h"
#include "game/core/AABB.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/MirrorManager.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/builders/PlayerBuilders.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"

namespace {

// Fixture for the player-side template tests. Each test starts with the scene builders registered
// and ends by clearing the global entity manager, so entities from one test never reach the next.
class HeroTemplates : public ::testing::Test {
 protected:
  // Registration has to come before any parse, because the parser picks a builder by its template
  // word.
  void SetUp() override { registerSceneBuilders(); }
  void TearDown() override { EntityManager::get().clear(); }
  // Wraps the text in a stream and parses it with scene as the root element name, failing the test
  // if the parser reports an error.
  static void parse(XMLSceneParser& parser, const std::string& text) {
    std::istringstream in(text);
    ASSERT_TRUE(parser.xmlParseStream(in, "scene"));
  }
  // A null result is how these tests tell that a template made no entity.
  static Entity* named(const char* name) { return EntityManager::get().getEntityByName(name); }
};

// One scene holds every template word under test, and the checks then go through it object by
// object.
TEST_F(HeroTemplates, TemplateWordsChooseTheirBuilders) {
  XMLSceneParser parser;
  parse(parser,
        "<scene><obj name=\"nothing\"><obj template=\"mirror_manager\" name=\"inner\"/></obj>"
        "<obj template=\"mirror_manager\" name=\"mirrors\"/>"
        "<obj template=\"Terrain\" name=\"odd\"/>"
        "<obj template=\"spline\" name=\"cameraspline\"><mesh name=\"rock\"/></obj>"
        "<obj template=\"spline\" name=\"no_such_spline\"/>"
        "<obj template=\"mainCamera\" name=\"whatever\"/>"
        "<obj template=\"kinematic_player\" name=\"kp\"/></scene>");
  EntityManager& em = EntityManager::get();
  EXPECT_EQ(named("nothing"), nullptr);  // no template: no entity, and its children change nothing
  EXPECT_EQ(named("inner"), nullptr);
  ASSERT_NE(named("mirrors"), nullptr);
  EXPECT_NE(named("mirrors")->getComponent<MirrorManager>(), nullptr);
  ASSERT_NE(named("odd"), nullptr);  // another case is another word: plain scenery
  // A single component means no template-specific component was attached, because the capitalised
  // word matched no builder.
  EXPECT_EQ(named("odd")->getComponents().size(), 1u);

  Entity* spline = named("cameraspline");
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->getTag(), "spline");
  ASSERT_NE(spline->getComponent<SplineComp>(), nullptr);
  // The point count follows the spline's name rather than its children: cameraspline is expected
  // to yield five points.
  EXPECT_EQ(spline->getComponent<SplineComp>()->getPointCount(), 5u);
  EXPECT_FALSE(spline->hasComponent("MeshRenderComp"));  // a spline's mesh is ignored
  ASSERT_NE(named("no_such_spline"), nullptr);
  // An unknown spline name still gets a SplineComp, only an empty one, and the pointer is
  // dereferenced on that assumption.
  EXPECT_EQ(named("no_such_spline")->getComponent<SplineComp>()->getPointCount(), 0u);

  // The camera is looked up by tag because the template renames it: the scene calls it whatever,
  // but the entity ends up named mainCamera.
  Entity* camera = em.getEntityByTag("mainCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->getName(), "mainCamera");
  ASSERT_NE(camera->getComponent<CameraComp>(), nullptr);
  EXPECT_NE(camera->getComponent<ThirdPCameraController>(), nullptr);
  EXPECT_NE(camera->getComponent<CollisionCameraComponent>(), nullptr);
  // The main camera template sets x position 6 and far plane 180 itself, since the scene gives it
  // no transform or lens.
  EXPECT_NEAR(camera->getPosition().x, 6.0f, 1e-5f);
  EXPECT_NEAR(camera->getComponent<CameraComp>()->zfar, 180.0f, 1e-3f);

  Entity* kp = named("kp");
  ASSERT_NE(kp, nullptr);
  // kinematic_player tags its entity player even though that entity is not assembled from hun and
  // po.
  EXPECT_EQ(kp->getTag(), "player");
  EXPECT_NE(kp->getComponent<KinematicCharacterRigidbodyComp>(), nullptr);
}

// po comes first with a transform at (4, 0, 4), then hun, then a second hun.
TEST_F(HeroTemplates, ThePlayerIsBuiltOnceWhenHunAndPoBothExist) {
  XMLSceneParser parser;
  parse(parser,
        "<scene><obj template=\"po\" name=\"po\"><transform transform=\"1 0 0 0 1 0 0 0 1 4 0 4\"/></obj>"
        "<obj template=\"hun\" name=\"hun\"/><obj template=\"hun\" name=\"hun2\"/></scene>");
  // The parser records that it assembled the player, which it does once both hun and po have been
  // seen.
  EXPECT_TRUE(parser.isPlayerBuilt());
  std::vector<Entity*> players;
  EntityManager::get().getEntitiesByTag(players, "player");
  // Two huns still give exactly one player entity.
  ASSERT_EQ(players.size(), 1u);
  Entity* player = players[0];
  EXPECT_EQ(player->getName(), "player");
  EXPECT_NE(player->getComponent<AIPlayer>(), nullptr);
  EXPECT_NE(player->getComponent<CharacterMovements>(), nullptr);
  EXPECT_NE(player->getComponent<KinematicCharacterRigidbodyComp>(), nullptr);
  ASSERT_NE(player->getComponent<ColliderComp>(), nullptr);
  EXPECT_NE(player->getComponent<ColliderComp>()->getShape(), nullptr);
  // The player stands at height 3 even though po's transform placed it at y 0.
  EXPECT_NEAR(player->getPosition().y, 3.0f, 1e-5f);
  for (const char* name : {"hun", "po"}) {
    Entity* character = named(name);
    ASSERT_NE(character, nullptr) << name;
    // Both hun and po become children of the player, and their local x is 0, so po's x of 4 no
    // longer shows in its local position.
    EXPECT_EQ(character->getParentEntity(), player) << name;
    EXPECT_NEAR(character->getTransform()->getLocalPosition().x, 0.0f, 1e-5f) << name;
  }
  Entity* hun = named("hun");
  // Only hun is checked for the player's combat components.
  EXPECT_NE(hun->getComponent<AIPlayerHun>(), nullptr);
  EXPECT_NE(hun->getComponent<AttacksComp>(), nullptr);
  EXPECT_EQ(named("hun2")->getTag(), "hun");  // a second hun is built, the player is not
}

// Each row gives the mesh bounds and the expected capsule. The first row is the plain case, and
// the other two show the lower limit of 0.05 applied to the radius and then to the height.
TEST(PlayerCapsule, ComesFromTheMeshBoundsAndStaysPositiveForNarrowMeshes) {
  const struct {
    Vector3 min, max;
    float radius, height;
  } cases[] = {
      {{-1.0f, 0.0f, -0.5f}, {1.0f, 3.0f, 0.5f}, 0.3f, 2.45f},
      {{-0.3f, 0.0f, -0.3f}, {0.3f, 1.8f, 0.3f}, 0.05f, 1.75f},  // narrower than 1.4: clamped
      {{-0.3f, 0.0f, -0.3f}, {0.3f, 0.0f, 0.3f}, 0.05f, 0.05f},  // flat as well
  };
  for (const auto& c : cases) {
    AABB box;
    box.setMinMax(c.min, c.max);
    float radius = 0.0f, height = 0.0f;
    Vector3 offset;
    // Radius, height and offset all come back through out-parameters. Radius and height start at
    // 0, so a call that wrote nothing would fail the checks.
    playerCapsuleFromBounds(box, radius, height, offset);
    EXPECT_NEAR(radius, c.radius, 1e-5f);
    EXPECT_NEAR(height, c.height, 1e-5f);
    // The offset sits at the box's vertical centre raised by 0.015. For the first case that is (0
    // + 3) / 2 + 0.015 = 1.515.
    EXPECT_NEAR(offset.y, (c.min.y + c.max.y) * 0.5f + 0.015f, 1e-5f);
  }
}

}  // namespace
