/*
 * Loads a fighter's attacks from XML files into a map keyed by attack name and plays their timed
 * effects. The fighter's state passes the attack's animation time each frame; updateSteles and
 * updateColliders compare it with each record's windows and keep runtime flags inside the stored
 * records, so resetSteles and resetColliders must clear them before an attack replays. Collider
 * entities are named after the owner and the bone joined by "_", which is how removal finds them.
 * Damage is drawn per damage type from a stream reseeded by the game second.
 */
#include "game/ai/AttacksComp.h"

#include <vector>

#include "game/ai/CombatCollider.h"
#include "game/ai/XMLAttackParser.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "platform/base/Directory.h"
#include "platform/base/Random.h"

namespace {
AttacksComp::TrailSwitch g_trailSwitch = nullptr;

// Tags other than po and hun get no trail switched on; when switching off, every tag but po maps
// to hun's trails, so a guardian's limb 2 off calls the switch with "hun". Limbs outside 0-3 are
// ignored.
void switchTrail(const std::string& tag, int limb, bool on) {
  if (limb < 0 || limb > 3 || g_trailSwitch == nullptr) return;
  // Switching on knows only the two characters; switching off falls back to hun's trails.
  if (on && tag != "po" && tag != "hun") return;
  g_trailSwitch(on || tag == "po" ? tag : std::string("hun"), limb, on);
}
}  // namespace

void AttacksComp::setTrailSwitch(TrailSwitch trailSwitch) { g_trailSwitch = trailSwitch; }

AttacksComp::AttacksComp() = default;
AttacksComp::~AttacksComp() = default;

void AttacksComp::init() {
  if (owner_ == nullptr) return;
  loadFolder("data/IA/" + owner_->getTag() + "/attacks/");
}

void AttacksComp::loadFolder(const std::string& folder) {
  std::vector<platform::DirectoryEntry> entries;
  // A missing or unreadable folder leaves the fighter with no attacks and logs nothing.
  if (!platform::listDirectory(folder, entries)) return;
  for (const platform::DirectoryEntry& entry : entries) {
    // ".xml" may stand anywhere in the file name, and the attack's name is everything before the
    // first dot: "kick.v2.xml" loads as "kick".
    if (entry.isDirectory || entry.name.find(".xml") == std::string::npos) continue;
    const std::string name = entry.name.substr(0, entry.name.find('.'));
    const std::string path = folder + entry.name;
    XMLAttackParser parser(path);
    // A parse error is only logged; whatever parameters were read before it are still loaded.
    if (!parser.xmlParseFile(path)) Log::error("attack file %s: %s", path.c_str(), parser.getErrorText().c_str());
    if (!parser.getAttack()) {
      Log::error("attack file %s has no <parameters>; the attack \"%s\" is not loaded", path.c_str(), name.c_str());
      continue;
    }
    // insert keeps an existing entry, so of two files with the same name the first listed wins.
    attacks_.insert(std::make_pair(name, *parser.getAttack()));
  }
}

const AttackInfo* AttacksComp::find(const std::string& attack) const {
  auto it = attacks_.find(attack);
  return it == attacks_.end() ? nullptr : &it->second;
}

AttackInfo* AttacksComp::findMutable(const std::string& attack) {
  auto it = attacks_.find(attack);
  return it == attacks_.end() ? nullptr : &it->second;
}

void AttacksComp::updateSteles(const std::string& attack, float t) {
  AttackInfo* info = findMutable(attack);
  if (info == nullptr || owner_ == nullptr) return;
  // Each trail switches on once, when t first reaches timeIn, and active stays set until
  // resetSteles. Example: window 0.2-0.4, t 0.25 switches it on, t 0.45 switches it off.
  for (SteleInfo& stele : info->steles) {
    const bool wasActive = stele.active;
    if (stele.timeIn <= t && !stele.active) {
      // A window already passed at this update is marked without its trail ever showing.
      if (t < stele.timeOut) switchTrail(owner_->getTag(), stele.type, true);
      stele.active = true;
    } else if (wasActive && stele.timeOut <= t) {
      switchTrail(owner_->getTag(), stele.type, false);
    }
  }
}

void AttacksComp::resetSteles(const std::string& attack) {
  if (AttackInfo* info = findMutable(attack))
    for (SteleInfo& stele : info->steles) stele.active = false;
}

void AttacksComp::updateColliders(const std::string& attack, float t) {
  AttackInfo* info = findMutable(attack);
  if (info == nullptr) return;
  for (ColliderInfo& collider : info->colliders) {
    // Strict bounds: with timeIn 0.3 and timeOut 0.6, t 0.3 spawns nothing, 0.31 spawns and 0.61
    // removes; a frame jump from 0.2 to 0.7 never spawns it. Removal clears the flag, so time that
    // loops back can spawn it again.
    if (!collider.spawned && collider.timeIn < t && t < collider.timeOut) {
      spawnCollider(collider, info->damageType, info->impactType, info->unlockType);
      collider.spawned = true;
    }
    if (collider.spawned && t > collider.timeOut) {
      // Removal goes by bone name, so colliders of the same origin share one entity name and are
      // removed together.
      removeColliderEntities(getBoneName(collider.origin));
      collider.spawned = false;
    }
  }
}

void AttacksComp::resetColliders(const std::string& attack) {
  AttackInfo* info = findMutable(attack);
  if (info == nullptr) return;
  for (ColliderInfo& collider : info->colliders) {
    if (collider.spawned) removeColliderEntities(getBoneName(collider.origin));
    collider.spawned = false;
  }
}

int AttacksComp::getComboType(const std::string& attack) const {
  const AttackInfo* info = find(attack);
  return info ? info->comboType : -1;
}

float AttacksComp::getTimeStartBlocked(const std::string& attack) const {
  const AttackInfo* info = find(attack);
  return info ? info->timeStartBlocked : 0.0f;
}

float AttacksComp::getTimeEndBlocked(const std::string& attack) const {
  const AttackInfo* info = find(attack);
  return info ? info->timeEndBlocked : 0.0f;
}

bool AttacksComp::canMove(const std::string& attack) const {
  const AttackInfo* info = find(attack);
  return info ? info->canMove : false;
}

float AttacksComp::getFirstColliderTimeIn(const std::string& attack) const {
  const AttackInfo* info = find(attack);
  // "First" means file order, not the earliest time.
  return info && !info->colliders.empty() ? info->colliders.front().timeIn : 0.0f;
}

std::string AttacksComp::getBoneName(int origin) {
  switch (origin) {
    case 0: return "Bip001 L Hand";
    case 1: return "Bip001 R Hand";
    case 2: return "Bip001 L Foot";
    case 3: return "Bip001 R Foot";
    // Origin 4 is the skeleton's root; any other value outside 0-4 gives an empty bone name, and
    // the collider entity is named after the owner and "_" alone.
    case 4: return "Bip001";
    default: return std::string();
  }
}

int AttacksComp::randomDamage(int damageType) {
  // The stream restarts at the whole game second, so hits within one second deal the same damage.
  platform::srand(static_cast<unsigned>(GameTimer::get().getTime()));
  // Type 0 gives 11-20, 1 gives 21-40, 2 gives 41-60, 3 a flat 2000, anything else 0. The reseed
  // also restarts the platform stream for every other caller.
  switch (damageType) {
    case 0: return 11 + platform::rand() % 10;
    case 1: return 21 + platform::rand() % 20;
    case 2: return 41 + platform::rand() % 20;
    case 3: return 2000;
    default: return 0;
  }
}

int AttacksComp::impactFromDamageType(int damageType) {
  if (damageType == 0 || damageType == 1) return 1;
  if (damageType == 2) return 2;
  return 0;
}

void AttacksComp::spawnCollider(const ColliderInfo& collider, int damageType, int impactType, bool unlock) {
  if (owner_ == nullptr) return;
  EntityManager& em = EntityManager::get();
  const std::string bone = getBoneName(collider.origin);
  // An existing entity named after the bone alone blocks the spawn; an empty bone name skips that
  // check.
  if (!bone.empty() && em.getEntityByName(bone) != nullptr) return;
  const int damage = randomDamage(damageType);
  // Example: damageType 2 with impactType 0 hits for 41-60 with impact 2.
  const int impact = impactType != 0 ? impactType : impactFromDamageType(damageType);
  // An older collider of the same owner and bone is removed first, so the new one does not stand
  // beside it.
  if (em.getEntityByName(owner_->getName() + "_" + bone) != nullptr) removeColliderEntities(bone);
  createCombatCollider(owner_->getName(), owner_->getTag(), bone, damage, impact, collider.type, collider.size,
                       collider.speed, unlock);
}

void AttacksComp::removeColliderEntities(const std::string& boneName) {
  if (owner_ == nullptr) return;
  EntityManager& em = EntityManager::get();
  const std::string name = owner_->getName() + "_" + boneName;
  std::vector<Entity*> colliders;
  // Every entity tagged CombatCollider is scanned and all with the exact name are removed,
  // duplicates included.
  em.getEntitiesByTag(colliders, "CombatCollider");
  for (Entity* e : colliders)
    if (e->getName() == name) em.removeEntity(e);
}
