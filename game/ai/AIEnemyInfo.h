#pragma once
// What the AI manager reads of an enemy's behaviour tree: its life, whether
// it lies as a ragdoll and the group (arena) it belongs to. The guardian's
// tree implements it; entities tagged "enemy" without it count as no enemy.
#include <string>

class AIEnemyInfo {
 public:
  virtual ~AIEnemyInfo() = default;
  /// Life left; 0 or less is dead.
  virtual float getLife() const = 0;
  /// Whether the enemy lies as a ragdoll.
  virtual bool isRagdollActive() const = 0;
  /// The name of the ground object it stood on when the level loaded.
  virtual const std::string& getGroupName() const = 0;
};
