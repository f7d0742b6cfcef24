// Shapes that a level's collision meshes give to characters and followers:
// their size from the mesh's box and where they sit relative to the entity,
// checked in a real Bullet world by casting rays at the placed bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/physics/CollisionMeshCache.h"
#include "tests/game/physics/MeshBytes.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

/// A closed box mesh between lo and hi (only its corners matter for the shape's box).
MeshBytes boxMesh(const Vector3& lo, const Vector3& hi) {
  MeshBytes m;
  for (int i = 0; i < 8; ++i) {
    m.vertices.insert(m.vertices.end(), {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  }
  m.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
               2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  m.triangles = 12;
  return m;
}

class CollisionShapes : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    folder = std::filesystem::temp_directory_path() / ("nerith_shapes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "default");
    CollisionMeshCache::get().clearForTests();
    CollisionMeshCache::get().setRoot(folder.string() + "/");
    CollisionMeshCache::get().setCurrentSceneName("none");
  }
  void TearDown() override {
    PhysicsFixture::TearDown();
    CollisionMeshCache::get().clearForTests();
    CollisionMeshCache::get().setRoot("data/mesh/");
    CollisionMeshCache::get().clearSceneOverride();
    std::filesystem::remove_all(folder);
  }
  void writeMesh(const std::string& name, const Vector3& lo, const Vector3& hi) {
    boxMesh(lo, hi).writeTo((folder / "default" / (name + ".collisionmesh")).string());
  }
  /// An entity of the tag at position whose collider is shaped from the mesh, held by a static body.
  ColliderComp* placed(const std::string& tag, const std::string& mesh, const Vector3& position) {
    Entity* e = makeEntity(tag, position);
    e->setTag(tag);
    ColliderComp* c = addCollider(e);
    shapeCollider(*e, mesh);
    auto* body = new DynamicRigidbodyComp();
    body->mass = 0.0f;
    e->addComponent<DynamicRigidbodyComp>(body);
    e->init();
    return c;
  }
  /// Height where a ray cast down at (x, z) first meets something, or -1000 for nothing.
  float topAt(float x, float z) {
    const btVector3 from(x, 50, z), to(x, -50, z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    manager.getWorld()->rayTest(from, to, hit);
    return hit.hasHit() ? hit.m_hitPointWorld.y() : -1000.0f;
  }
  /// Like topAt, for a ray that belongs to the collision group and meets only the groups of the mask.
  float topAtAs(float x, float z, int group, int mask) {
    const btVector3 from(x, 50, z), to(x, -50, z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    hit.m_collisionFilterGroup = group;
    hit.m_collisionFilterMask = mask;
    manager.getWorld()->rayTest(from, to, hit);
    return hit.hasHit() ? hit.m_hitPointWorld.y() : -1000.0f;
  }
  /// Where a ray cast along +x at height y and depth z first meets something, or 1000 for nothing.
  float leftFaceAt(float y, float z) {
    const btVector3 from(-50, y, z), to(50, y, z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    manager.getWorld()->rayTest(from, to, hit);
    return hit.hasHit() ? hit.m_hitPointWorld.x() : 1000.0f;
  }

  std::filesystem::path folder;
};

TEST_F(CollisionShapes, CharacterCapsulesAreSlimmedFromTheMeshAndCentredOnIt) {
  struct Case {
    const char* tag;
    float radius;
  } cases[] = {{"player", 0.3f}, {"enemy", 0.92f}, {"ragdoll_test", 0.92f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    TearDown();
    SetUp();
    // Feet at the entity's origin, as the characters' meshes are made.
    writeMesh("body", Vector3(-1, 0, -1), Vector3(1, 4, 1));
    ColliderComp* c = placed(k.tag, "body", Vector3(10, 0, 0));
    auto* capsule = dynamic_cast<btCapsuleShape*>(c->getShape());
    ASSERT_NE(capsule, nullptr);
    EXPECT_NEAR(capsule->getRadius(), k.radius, 1e-5f);
    EXPECT_NEAR(capsule->getHalfHeight() * 2.0f, 4.0f - 2.0f * k.radius + 0.05f, 1e-5f);
    // The capsule stands on the entity's feet, not half sunk in the ground around its origin.
    EXPECT_NEAR(topAt(10, 0), 2.0f + 2.025f, 0.01f);
    EXPECT_NEAR(leftFaceAt(2.0f, 0), 10.0f - k.radius, 0.01f);
    EXPECT_EQ(topAt(10, 2.5f), -1000.0f);
  }
}

TEST_F(CollisionShapes, TooNarrowAMeshStillGivesAnUprightCapsule) {
  writeMesh("thin", Vector3(-0.5f, 0, -0.5f), Vector3(0.5f, 2, 0.5f));  // 1 wide: 0.5 - 0.7 < 0
  ColliderComp* c = placed("player", "thin", Vector3(0, 0, 0));
  auto* capsule = dynamic_cast<btCapsuleShape*>(c->getShape());
  ASSERT_NE(capsule, nullptr);
  EXPECT_GT(capsule->getRadius(), 0.0f);
  EXPECT_NEAR(topAt(0, 0), 2.0f + 0.025f, 0.02f);
}

TEST_F(CollisionShapes, FollowerBoxIsInsetAndSitsOverTheInsetCentre) {
  writeMesh("follower", Vector3(-2, 0, -3), Vector3(2, 5, 3));
  ColliderComp* c = placed("follower_enemy", "follower", Vector3(20, 0, 0));
  auto* box = dynamic_cast<btBoxShape*>(c->getShape());
  ASSERT_NE(box, nullptr);
  // Inset by 1 at the sides and the top, kept at the floor: (-1, 0, -2) to (1, 4, 2).
  const btVector3 half = box->getHalfExtentsWithMargin();
  EXPECT_NEAR(half.x(), 1.0f, 1e-4f);
  EXPECT_NEAR(half.y(), 2.0f, 1e-4f);
  EXPECT_NEAR(half.z(), 2.0f, 1e-4f);
  EXPECT_NEAR(topAt(20, 0), 4.0f, 0.01f);
  EXPECT_NEAR(leftFaceAt(1.0f, 0), 19.0f, 0.01f);
  EXPECT_EQ(topAt(20, 2.5f), -1000.0f) << "the inset cuts the mesh's outer metre";
}

// A level's trigger ("trigger_check" and the like) is a volume: a character set down
// wholly inside it, as a respawn or a teleport puts it, is reported as entering, and
// leaving and coming back are reported too.
TEST_F(CollisionShapes, ATriggerShapedFromAMeshIsAVolumeACharacterSetDownInsideEnters) {
  addFloor(0.0f);
  writeMesh("zone", Vector3(-2, -1, -2), Vector3(2, 3, 2));  // sunk into the floor
  // Built as the trigger builder does: collider and trigger body first, then the mesh's shape.
  Entity* zone = makeEntity("zone", Vector3(6, 0, 0));
  zone->setTag("trigger");
  ColliderComp* collider = addCollider(zone);
  zone->addComponent<TriggerbodyComp>(new TriggerbodyComp());
  shapeCollider(*zone, "zone");
  zone->init();
  EXPECT_TRUE(collider->getShape() != nullptr && collider->getShape()->isConvex());

  std::vector<std::string> heard;
  for (const std::string* name : {&EventNames::TRIGGER_FIRST_ENTER, &EventNames::TRIGGER_ENTER, &EventNames::TRIGGER_EXIT})
    EventDispatcher::get().subscribe(*name, [&heard](Event& e) { heard.push_back(e.name); }, listenerKey(&heard));
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 0.8f, 0));
  frames(5);
  EXPECT_TRUE(heard.empty());

  hero->setPosition(Vector3(6, 0.8f, 0.5f));  // touches none of the volume's faces
  frames(3);
  EXPECT_EQ(heard, (std::vector<std::string>{EventNames::TRIGGER_FIRST_ENTER, EventNames::TRIGGER_ENTER}));
  frames(30);
  EXPECT_EQ(heard.size(), 2u) << "staying inside is no new entry";

  heard.clear();
  hero->setPosition(Vector3(-6, 0.8f, 0));
  frames(3);
  hero->setPosition(Vector3(6.5f, 0.8f, -0.5f));
  frames(3);
  EXPECT_EQ(heard, (std::vector<std::string>{EventNames::TRIGGER_EXIT, EventNames::TRIGGER_ENTER}));
  for (const std::string* name : {&EventNames::TRIGGER_FIRST_ENTER, &EventNames::TRIGGER_ENTER, &EventNames::TRIGGER_EXIT})
    EventDispatcher::get().unsubscribe(*name, listenerKey(&heard));
}

TEST_F(CollisionShapes, OtherTagsTakeTheMeshItselfAndAMissingMeshGivesNoShape) {
  writeMesh("crate", Vector3(-1, 0, -1), Vector3(1, 2, 1));
  ColliderComp* fixed = placed("atrezzo", "crate", Vector3(0, 0, 0));
  EXPECT_NE(dynamic_cast<btBvhTriangleMeshShape*>(fixed->getShape()), nullptr);
  EXPECT_NEAR(fixed->offsetTranslation.y, 0.0f, 1e-6f) << "scenery lies where its mesh is";
  EXPECT_NEAR(topAt(0, 0), 2.0f, 0.01f);

  Entity* e = makeEntity("lost", Vector3());
  e->setTag("player");
  ColliderComp* none = addCollider(e);
  shapeCollider(*e, "no_such_mesh");
  EXPECT_EQ(none->getShape(), nullptr);
}

// A collision obstacle of type "no_leaves" leaves the rigid bodies' group (8) for group 2 alone:
// a query for rigid bodies passes through it, while a plain ray stops on it as on any obstacle;
// another type, or none, keeps the filter a static body chooses itself.
TEST_F(CollisionShapes, ANoLeavesObstacleLeavesTheRigidBodiesGroup) {
  registerSceneBuilders();
  writeMesh("wall", Vector3(-1, 0, -1), Vector3(1, 2, 1));
  const char* const objs[] = {"<obj template=\"collision\" name=\"hedge\" type=\"no_leaves\">",
                              "<obj template=\"collision\" name=\"plain\">",
                              "<obj template=\"collision\" name=\"other\" type=\"default\">"};
  std::string scene = "<scene>";
  for (int i = 0; i < 3; ++i)
    scene += std::string(objs[i]) + "<collision_mesh name=\"wall\"/><transform transform=\"1 0 0 0 1 0 0 0 1 " +
             std::to_string(10 * i) + " 0 0\"/></obj>";
  std::istringstream in(scene + "</scene>");
  XMLSceneParser parser;
  ASSERT_TRUE(parser.xmlParseStream(in, "scene"));
  EntityManager::get().findPlayer();  // as a level's load ends: every entity read is initialised
  const struct {
    float x;
    float bodiesTop;  // where a ray looking for rigid bodies only stops (-1000: nowhere)
    int group, mask;  // the obstacle's filter
  } rows[] = {{0.0f, -1000.0f, 2, -3}, {10.0f, 2.0f, 10, -3}, {20.0f, 2.0f, 10, -3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(topAt(r.x, 0), 2.0f, 0.01f);
    EXPECT_NEAR(topAtAs(r.x, 0, 1, 8), r.bodiesTop, 0.01f);
    EXPECT_NEAR(topAtAs(r.x, 0, 2, -1), -1000.0f, 0.01f) << "no obstacle meets static group 2";
    btBroadphaseProxy* proxy = nullptr;
    for (const char* name : {"hedge", "plain", "other"}) {
      Entity* e = EntityManager::get().getEntityByName(name);
      ASSERT_NE(e, nullptr) << name;
      btCollisionObject* body = e->getComponent<DynamicRigidbodyComp>()->getCollisionObject();
      ASSERT_NE(body, nullptr) << name;
      if (body->getWorldTransform().getOrigin().x() == r.x) proxy = body->getBroadphaseHandle();
    }
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_collisionFilterGroup, r.group);
    EXPECT_EQ(proxy->m_collisionFilterMask, r.mask);
  }
  EntityManager::get().clear();
}

}  // namespace
