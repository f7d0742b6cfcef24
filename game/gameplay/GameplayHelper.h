#pragma once
// Stateless services for the characters, their attacks and the scripts: ribbon
// trails on the hands and feet of hun and po, switched on (one new trail per
// call) and off (every live trail of that limb pair's name fades out), the
// checkpoints around the player switched, and the main camera turned behind
// the player.
#include <string>

#include "game/core/Singleton.h"

class Entity;

class GameplayHelper : public PersistentSingleton<GameplayHelper> {
 public:
  /// On: a new "tail_po_hand" trail on po's left hand; off: every "tail_po_hand" fades.
  void setPoLeftHandTail(bool on);
  /// On: a new "tail_po_hand" trail on po's right hand; off: every "tail_po_hand" fades.
  void setPoRightHandTail(bool on);
  /// On: a new "tail_po_foot" trail on po's left foot; off: every "tail_po_foot" fades.
  void setPoLeftFootTail(bool on);
  /// On: a new "tail_po_foot" trail on po's right foot; off: every "tail_po_foot" fades.
  void setPoRightFootTail(bool on);
  /// On: a new "tail_hun_hand" trail on hun's left hand; off: every "tail_hun_hand" fades.
  void setHunLeftHandTail(bool on);
  /// On: a new "tail_hun_hand" trail on hun's right hand; off: every "tail_hun_hand" fades.
  void setHunRightHandTail(bool on);
  /// On: a new "tail_hun_foot" trail on hun's left foot; off: every "tail_hun_foot" fades.
  void setHunLeftFootTail(bool on);
  /// On: a new "tail_hun_foot" trail on hun's right foot; off: every "tail_hun_foot" fades.
  void setHunRightFootTail(bool on);

  /// The attacks' switch: limb 0 left hand, 1 right hand, 2 left foot, 3 right foot of the
  /// character tagged "po" or "hun"; other limbs or tags switch nothing.
  static void switchLimbTrail(const std::string& tag, int limb, bool on);
  /// Makes switchLimbTrail the attacks' trail switch (at level boot).
  static void installTrailSwitch();
  /// Asks the main camera's third-person controller to turn behind the player; nothing without one.
  void alignCameraToPlayer();
  /// Switches every enabled checkpoint within Manhattan 25 of the player (nothing without a player).
  void activateCheckpointsNearPlayer(bool on);

  /// On: a new trail of that name following the character's bone (returned); off: every live trail
  /// of that name fades out (null).
  Entity* setTail(bool on, const std::string& tailName, const std::string& character, const std::string& bone);
};
