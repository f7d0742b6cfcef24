#pragma once
// The game's event names, each written once. Senders and subscribers use these
// constants so an event's string exists in exactly one place.
#include <string>

class EventNames {
 public:
  /// Number of names in the table.
  static constexpr int COUNT = 29;

  static inline const std::string ALL{"*"};                                      ///< Every event.
  static inline const std::string REMOVED_ENTITY{"removed_entity"};              ///< Not sent by the game.
  static inline const std::string CREATED_ENTITY{"created_entity"};              ///< Not sent by the game.
  static inline const std::string COMPONENT_REMOVED{"component_removed"};        ///< Subscribed by managers.
  static inline const std::string SCENE_LOADED{"scene_loaded"};                  ///< A level finished loading.
  static inline const std::string SCENE_RESET{"scene_reset"};                    ///< The level restarts.
  static inline const std::string SCENE_PASSED{"scene_passed"};                  ///< The level is won.
  static inline const std::string TRIGGER_FIRST_ENTER{"trigger_first_enter"};    ///< First entry into a trigger.
  static inline const std::string TRIGGER_ENTER{"trigger_enter"};                ///< Entry into a trigger.
  static inline const std::string TRIGGER_EXIT{"trigger_exit"};                  ///< Exit from a trigger.
  static inline const std::string COLLISION_FIRST_ENTER{"collision_first_enter"};  ///< First contact.
  static inline const std::string COLLISION_ENTER{"collision_enter"};            ///< Contact begins.
  static inline const std::string COLLISION_EXIT{"collision_exit"};              ///< Contact ends.
  static inline const std::string SMASH_START{"smash_start"};                    ///< A smash attack starts.
  static inline const std::string SMASH{"smash"};                                ///< A smash lands.
  static inline const std::string ENTITY_SMASHED{"entity_smashed"};              ///< Something was smashed.
  static inline const std::string STUNNED{"stunned"};                            ///< Not sent by the game.
  static inline const std::string IMPACT{"impact"};                              ///< A hit landed.
  static inline const std::string DASH{"dash"};                                  ///< The player dashed.
  static inline const std::string REVEAL_THE_HIDDEN{"reveal_the_hidden"};        ///< Hidden things show.
  static inline const std::string RESPAWN_TO_LAST_CHECKPOINT{"respawn_to_last_checkpoint"};  ///< Respawn.
  static inline const std::string ENEMY_START_DYING{"enemy_start_dying"};        ///< An enemy begins dying.
  static inline const std::string ENEMY_DEAD{"enemy_dead"};                      ///< An enemy died.
  static inline const std::string ENEMY_ON_RAGDOLL{"enemy_on_ragdoll"};          ///< An enemy went ragdoll.
  static inline const std::string COMBAT_ENDED{"combat_ended"};                  ///< A fight is over.
  static inline const std::string PLAYER_DEAD{"player_dead"};                    ///< The player died.
  static inline const std::string PAUSE_GAME{"pause_game"};                      ///< The game pauses.
  static inline const std::string RESUME_GAME{"resume_game"};                    ///< The game resumes.
  static inline const std::string INVISIBLE{"invisible"};                        ///< The player turned invisible.

  /// The name at a table position (0 = "*"), or the empty string outside 0..COUNT-1.
  static const std::string& at(int index);
};
