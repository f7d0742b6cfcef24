/*
 * Sends trail, camera and checkpoint requests from the characters, attacks and scripts to the
 * managers that own those things. Each of the eight limb setters binds a trail name, a character
 * tag and a bone, then calls setTail. On "on", setTail builds one new trail through TailBuilder;
 * on "off", it asks TailManager to fade every live trail of that name. switchLimbTrail turns an
 * attack's tag and limb index into one of those setters, called on the singleton, and
 * installTrailSwitch hands it to AttacksComp. The camera and checkpoint helpers look their
 * entities up through EntityManager on every call and do nothing when one is missing.
 */
#include "game/gameplay/GameplayHelper.h"

#include <vector>

#include "game/ai/AttacksComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/CheckpointComp.h"
#include "game/gameplay/TailBuilder.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/particles/TailManager.h"

namespace {
// The same four bone names serve both po and hun; only the trail name and the character tag tell
// the two apart.
const char* const kLeftHand = "Bip001 L Hand";
const char* const kRightHand = "Bip001 R Hand";
const char* const kLeftFoot = "Bip001 L Foot";
const char* const kRightFoot = "Bip001 R Foot";
// The radius passed to the tag-in-radius query, centred on the player's position.
constexpr float kCheckpointReach = 25.0f;
}  // namespace

Entity* GameplayHelper::setTail(bool on, const std::string& tailName, const std::string& character,
                                const std::string& bone) {
  // Switching off needs no character or bone, because the fade goes by trail name. So
  // setPoLeftHandTail(false) also fades the right hand's "tail_po_hand" trail.
  if (!on) {
    TailManager::get().fadeOutTails(tailName);
    return nullptr;
  }
  // Each "on" builds a fresh trail, so two "on" calls with no "off" between them leave two trails
  // on the bone.
  TailBuilder builder;
  return builder.build(tailName, character, bone);
}

void GameplayHelper::setPoLeftHandTail(bool on) { setTail(on, "tail_po_hand", "po", kLeftHand); }
void GameplayHelper::setPoRightHandTail(bool on) { setTail(on, "tail_po_hand", "po", kRightHand); }
void GameplayHelper::setPoLeftFootTail(bool on) { setTail(on, "tail_po_foot", "po", kLeftFoot); }
void GameplayHelper::setPoRightFootTail(bool on) { setTail(on, "tail_po_foot", "po", kRightFoot); }
void GameplayHelper::setHunLeftHandTail(bool on) { setTail(on, "tail_hun_hand", "hun", kLeftHand); }
void GameplayHelper::setHunRightHandTail(bool on) { setTail(on, "tail_hun_hand", "hun", kRightHand); }
void GameplayHelper::setHunLeftFootTail(bool on) { setTail(on, "tail_hun_foot", "hun", kLeftFoot); }
void GameplayHelper::setHunRightFootTail(bool on) { setTail(on, "tail_hun_foot", "hun", kRightFoot); }

void GameplayHelper::switchLimbTrail(const std::string& tag, int limb, bool on) {
  typedef void (GameplayHelper::*LimbSwitch)(bool);
  // The rows are indexed by limb: 0 left hand, 1 right hand, 2 left foot, 3 right foot. Being
  // static, the tables are built once.
  static const LimbSwitch po[4] = {&GameplayHelper::setPoLeftHandTail, &GameplayHelper::setPoRightHandTail,
                                   &GameplayHelper::setPoLeftFootTail, &GameplayHelper::setPoRightFootTail};
  static const LimbSwitch hun[4] = {&GameplayHelper::setHunLeftHandTail, &GameplayHelper::setHunRightHandTail,
                                    &GameplayHelper::setHunLeftFootTail, &GameplayHelper::setHunRightFootTail};
  // An out-of-range limb returns before any indexing, so row[limb] stays within the four entries.
  if (limb < 0 || limb > 3) return;
  // Any tag other than "po" or "hun" leaves row null and switches nothing. For example, ("hun", 2,
  // true) ends in setHunLeftFootTail(true).
  const LimbSwitch* row = tag == "po" ? po : tag == "hun" ? hun : nullptr;
  // The function is static and is given no object, so the member pointer is applied to the
  // singleton instance.
  if (row != nullptr) (get().*row[limb])(on);
}

// AttacksComp is given the static function's address and later calls it with a tag, a limb and an
// on flag.
void GameplayHelper::installTrailSwitch() { AttacksComp::setTrailSwitch(&GameplayHelper::switchLimbTrail); }

void GameplayHelper::alignCameraToPlayer() {
  Entity* camera = EntityManager::get().getEntityByTag("mainCamera");
  // A missing camera entity and a camera without the third-person controller both leave the call a
  // no-op.
  ThirdPCameraController* controller = camera ? camera->findComponent<ThirdPCameraController>() : nullptr;
  if (controller != nullptr) controller->alignToPlayer();
}

void GameplayHelper::activateCheckpointsNearPlayer(bool on) {
  EntityManager& entities = EntityManager::get();
  const TransformComp* player = entities.getPlayerTransform();
  // With no player transform there is no centre for the search, so no checkpoint is switched.
  if (player == nullptr) return;
  std::vector<Entity*> near;
  // Fills near with every "checkpoint"-tagged entity within kCheckpointReach of the player's
  // position.
  entities.getEntitiesByTagInRadius(near, "checkpoint", player->getPosition(), kCheckpointReach);
  for (Entity* found : near) {
    // By name again: two checkpoints of one name both switch the first of them.
    Entity* named = entities.getEntityByName(found->getName());
    // An entity without a CheckpointComp is skipped.
    CheckpointComp* checkpoint = named != nullptr ? named->findComponent<CheckpointComp>() : nullptr;
    if (checkpoint != nullptr) checkpoint->setState(on);
  }
}
