#pragma once
// The hitting part of an attack: a short-lived entity with a sphere trigger
// that follows a bone of the attacker (or the attacker itself), may grow and
// travel, and tells the entity it touches that it was hit ("processImpact").
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

class AnimationComp;
class Event;
class EventParams;
class SoundComp;
class TransformComp;

class CombatCollider : public Component {
 public:
  CombatCollider();
  /// Leaves the gameplay manager.
  ~CombatCollider() override;
  /// Forgets the struck names and leaves the gameplay manager.
  void markForRemoval() override;
  /// Placement at the bone, gameplay manager, trigger subscription.
  void init() override;
  /// Growth and motion of the sphere.
  void update() override;
  /// Stores the attacker's names and finds its animation and transform.
  void setAttacker(const std::string& name, const std::string& tag, const std::string& bone);
  /// A trigger contact: a hit when the pair is attacker-against-enemy or enemy-against-player.
  void onTriggerEnter(Event& event);
  /// Builds the "processImpact" parameters of a hit at the contact point.
  void buildImpact(Entity* other, const Vector3& contact, EventParams& out) const;

  TransformComp* ownTransform = nullptr;       ///< The collider entity's transform.
  TransformComp* attackerTransform = nullptr;  ///< The attacker's transform, or null.
  AnimationComp* attackerAnimation = nullptr;  ///< The attacker's animation, or null.
  SoundComp* ownSound = nullptr;               ///< The collider entity's sounds.
  Vector3 position;                            ///< Current position.
  std::string boneName;                        ///< Bone followed; empty: the attacker's position.
  std::string attackerName;                    ///< Attacker's entity name.
  std::string attackerTag;                     ///< Attacker's tag.
  int damage = 0;                              ///< Damage of every hit.
  int impactType = 0;                          ///< Sent as "damageType"; 3 selects the smash force.
  int colliderType = -1;                       ///< 1 grows, 2 grows and travels.
  float scale = 1.0f;                          ///< Current sphere scale.
  float speed = 1.0f;                          ///< Speed factor.
  bool unlockType = false;                     ///< Sent as "isUnlockType".
  std::vector<std::string> hitNames;           ///< Entities already struck.
  std::vector<std::string> hitSounds;          ///< "hit1" to "hit5".

 private:
  Vector3 bonePosition() const;
  Vector3 attackerPosition() const;
  bool registered_ = false;
};

/// Creates, initialises and registers the collider entity "<attacker>_<bone>" tagged "CombatCollider".
Entity* createCombatCollider(const std::string& attackerName, const std::string& attackerTag,
                             const std::string& boneName, int damage, int impactType, int colliderType, float size,
                             float speed, bool unlock);
