#pragma once
// Makes its entity trail another one: every frame the position eases 3 % of
// the way toward the followed entity and the entity turns to face its motion.
// Scripts make such entities with the factory "entityFollower" and name what
// to follow through the entity's "follow" method.
#include <string>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

class Entity;
class TransformComp;

class FollowerBehavior : public Component {
 public:
  FollowerBehavior() = default;
  /// Leaves the gameplay manager's list.
  ~FollowerBehavior() override;

  /// Nothing followed, trail at the origin; joins the gameplay manager.
  void init() override;
  /// The trail step: eases toward the followed entity and turns to the motion.
  void update() override;
  /// Nothing is drawn.
  void renderDebug() override {}
  /// Follows the first entity with the tag and jumps onto it; an unknown tag keeps the current
  /// target, and the entity already followed under that name keeps its trail.
  void follow(const std::string& tag) override;

  /// The followed entity's transform, or null.
  TransformComp* getFollowed() const { return followed; }
  /// The eased position.
  const Vector3& getTrailPosition() const { return trailPosition; }

 private:
  TransformComp* ownTransform = nullptr;
  TransformComp* followed = nullptr;
  Vector3 trailPosition;
};

/// The "entityFollower" factory: an entity of that name tagged "playerFollower" holding a
/// FollowerBehavior, initialised and added to the entity manager; an existing entity of that name
/// is returned as it is.
Entity* createEntityFollower(const std::string& name);

/// Stores createEntityFollower as the level scripts' "entityFollower" factory.
void registerFollowerFactory();
