/*
 * Maps a table position to a reference to one of the EventNames constants.
 */
#include "game/core/EventNames.h"

const std::string& EventNames::at(int index) {
  // Pointers rather than copies: the table order is the only thing this adds.
  static const std::string* const table[COUNT] = {
      &ALL, &REMOVED_ENTITY, &CREATED_ENTITY, &COMPONENT_REMOVED, &SCENE_LOADED, &SCENE_RESET,
      &SCENE_PASSED, &TRIGGER_FIRST_ENTER, &TRIGGER_ENTER, &TRIGGER_EXIT, &COLLISION_FIRST_ENTER,
      &COLLISION_ENTER, &COLLISION_EXIT, &SMASH_START, &SMASH, &ENTITY_SMASHED, &STUNNED, &IMPACT,
      &DASH, &REVEAL_THE_HIDDEN, &RESPAWN_TO_LAST_CHECKPOINT, &ENEMY_START_DYING, &ENEMY_DEAD,
      &ENEMY_ON_RAGDOLL, &COMBAT_ENDED, &PLAYER_DEAD, &PAUSE_GAME, &RESUME_GAME, &INVISIBLE};
  static const std::string empty;
  // For example, -1 or 29 gives a reference to this empty string, which lives for the whole
  // program.
  if (index < 0 || index >= COUNT) return empty;
  return *table[index];
}
