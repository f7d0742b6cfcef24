// Typed component access: class names as keys, look-ups through base classes
// and through the transform hierarchy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/ComponentTypeName.h"
#include "game/core/Entity.h"

namespace {

// A three-level chain, so lookups through base classes can be checked at each step.
class PhysicBodyComp : public Component {};
class CharacterControllerComp : public PhysicBodyComp {};
class KinematicCharacterRigidbodyComp : public CharacterControllerComp {};
class SoundComp : public Component {};
class AIPlayer : public Component {};
// Raises this class's limit to 99; SoundComp keeps the default, which refuses a second instance.
class ParticleGroupComp : public Component {
 public:
  int maxInstances() const override { return 99; }
};

namespace nested {
// Nested types check that enclosing namespaces and classes are dropped from the name.
struct Outer {
  class InnerComp : public Component {};
};
template <class T>
class Holder : public Component {};
}  // namespace nested

}  // namespace

// of<T> hands back the same string object on every call, and that string holds only the bare class
// name.
TEST(ComponentTypeName, IsTheBareClassNameAndStableAcrossCalls) {
  EXPECT_EQ(ComponentTypeName::of<KinematicCharacterRigidbodyComp>(), "KinematicCharacterRigidbodyComp");
  EXPECT_EQ(ComponentTypeName::of<TransformComp>(), "TransformComp");
  EXPECT_EQ(ComponentTypeName::of<nested::Outer::InnerComp>(), "InnerComp");
  // A template's arguments keep their scopes (whatever encloses this file's own).
  EXPECT_THAT(ComponentTypeName::of<nested::Holder<nested::Outer>>(),
              testing::MatchesRegex("Holder<(.*::)?\\(anonymous namespace\\)::nested::Outer>"));
  EXPECT_EQ(&ComponentTypeName::of<SoundComp>(), &ComponentTypeName::of<SoundComp>());
  EXPECT_NE(ComponentTypeName::of<SoundComp>(), ComponentTypeName::of<AIPlayer>());
  std::string out;
  Entity::componentTypeName<SoundComp>(out);
  EXPECT_EQ(out, "SoundComp");
}

// addComponent(T*) keys the component by T's name. getComponent and hasComponent need that exact
// key, while findComponent also matches any base class of the stored component.
TEST(TypedAccess, AComponentIsKeyedByTheClassItWasAddedAsButFoundThroughItsBases) {
  Entity e;
  auto* body = new KinematicCharacterRigidbodyComp();
  EXPECT_TRUE(e.addComponent(body));
  EXPECT_EQ(e.findComponent<CharacterControllerComp>(), body);
  EXPECT_EQ(e.findComponent<PhysicBodyComp>(), body);
  EXPECT_EQ(e.getComponent<KinematicCharacterRigidbodyComp>(), body);
  EXPECT_FALSE(e.hasComponent("PhysicBodyComp"));
  EXPECT_EQ(e.getComponent<PhysicBodyComp>(), nullptr);
  EXPECT_EQ(e.findComponent<SoundComp>(), nullptr);
  EXPECT_EQ(e.getComponent<TransformComp>(), e.getTransform());
  EXPECT_EQ(e.findComponent<TransformComp>(), e.getTransform());
}

// SoundComp's second instance is refused. The 99 particle groups all fit, so the count is the
// transform, one sound and 99 particle groups.
TEST(TypedAccess, InstanceLimitsPerClass) {
  Entity e;
  auto* first = new SoundComp();
  SoundComp second;
  EXPECT_TRUE(e.addComponent(first));
  EXPECT_FALSE(e.addComponent(&second));
  EXPECT_EQ(e.getComponent<SoundComp>(), first);

  ParticleGroupComp* last = nullptr;
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(e.addComponent(last = new ParticleGroupComp()));
  ParticleGroupComp refused;
  EXPECT_FALSE(e.addComponent(&refused));
  EXPECT_EQ(e.getComponent<ParticleGroupComp>(), last);
  EXPECT_EQ(e.getComponents().size(), 1u + 1u + 99u);
}

TEST(TypedAccess, RemoveReportsWhetherAComponentWasDestroyed) {
  Entity e;
  // With nothing stored, removal reports false.
  EXPECT_FALSE(e.removeComponent<SoundComp>());
  e.addComponent(new SoundComp());
  EXPECT_TRUE(e.hasComponent<SoundComp>());
  EXPECT_TRUE(e.removeComponent<SoundComp>());
  EXPECT_EQ(e.getComponent<SoundComp>(), nullptr);
  EXPECT_FALSE(e.hasComponent<SoundComp>());
}

// Parents are set through setParent. The search starts at the entity itself and walks up the
// parents, so the nearest match is returned.
TEST(TypedAccess, FindInAncestorsWalksUpTheTransformParents) {
  Entity player, weapon, spark, loner;
  auto* ai = new AIPlayer();
  player.addComponent(ai);
  weapon.setParent(&player);
  spark.setParent(&weapon);
  EXPECT_EQ(spark.findComponentInAncestors<AIPlayer>(), ai);
  EXPECT_EQ(player.findComponentInAncestors<AIPlayer>(), ai);
  EXPECT_EQ(loner.findComponentInAncestors<AIPlayer>(), nullptr);
  // The nearest one wins.
  auto* own = new AIPlayer();
  weapon.addComponent(own);
  EXPECT_EQ(spark.findComponentInAncestors<AIPlayer>(), own);
}
