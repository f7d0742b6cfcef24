#pragma once
// A fighter's attacks, one file per attack in data/IA/<tag>/attacks/. The
// fighter's state passes the attack's animation time every frame; this
// component switches the limb trails and spawns and removes the combat
// colliders at the times the file gives. It has no update of its own.
#include <map>
#include <string>

#include "game/ai/AttackInfo.h"
#include "game/core/Component.h"

class AttacksComp : public Component {
 public:
  /// Switches the trail of a limb (0-3) of the fighter with the tag on or off.
  typedef void (*TrailSwitch)(const std::string& tag, int limb, bool on);

  AttacksComp();
  ~AttacksComp() override;

  /// Loads every attack file of the owner's tag.
  void init() override;
  /// Loads the attack files of a folder (ending in "/"); the first file of a name wins.
  void loadFolder(const std::string& folder);

  /// Switches the attack's trails at animation time t.
  void updateSteles(const std::string& attack, float t);
  /// Clears the attack's trail flags.
  void resetSteles(const std::string& attack);
  /// Spawns and removes the attack's colliders at animation time t.
  void updateColliders(const std::string& attack, float t);
  /// Removes every spawned collider of the attack.
  void resetColliders(const std::string& attack);

  /// The attack's combo type (-1 for an unknown attack).
  int getComboType(const std::string& attack) const;
  /// Start of the attack's blocked window (0 for an unknown attack).
  float getTimeStartBlocked(const std::string& attack) const;
  /// End of the attack's blocked window (0 for an unknown attack).
  float getTimeEndBlocked(const std::string& attack) const;
  /// Whether the fighter may steer during the attack (false for an unknown attack).
  bool canMove(const std::string& attack) const;
  /// timeIn of the attack's first collider (0 when it has none).
  float getFirstColliderTimeIn(const std::string& attack) const;
  /// The bone a collider origin follows; empty means the fighter's own position.
  static std::string getBoneName(int origin);
  /// Damage of a hit of the damage type, drawn from the random stream started at the game time.
  static int randomDamage(int damageType);
  /// Damage type 0 or 1 gives impact 1, 2 gives 2, anything else 0.
  static int impactFromDamageType(int damageType);

  /// Creates the combat collider entity of an attack collider.
  void spawnCollider(const ColliderInfo& collider, int damageType, int impactType, bool unlock);
  /// Removes the owner's collider entities of the bone.
  void removeColliderEntities(const std::string& boneName);

  /// The record of an attack, or null.
  const AttackInfo* find(const std::string& attack) const;
  /// Every attack, ordered by name.
  const std::map<std::string, AttackInfo>& getAttacks() const { return attacks_; }

  /// Installs the trail switch (the gameplay helper's); null switches nothing.
  static void setTrailSwitch(TrailSwitch trailSwitch);

 private:
  AttackInfo* findMutable(const std::string& attack);
  std::map<std::string, AttackInfo> attacks_;
};
