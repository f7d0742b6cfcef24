#pragma once
// A trail of wisps that leads the player through a level: the dark self of the
// character the player is not controlling waits at one point of the trail;
// when the player comes within 5 units of it (on the ground plane) it fades out
// there with a sound and waits at the next point. The points come from the
// level's wisps file, data/scenes/<scene>/<scene>_wisps.xml, read once at init.
#include <deque>
#include <string>

#include "game/core/Component.h"
#include "game/gameplay/XMLWispsPosParser.h"

class AIPlayer;
class SoundComp;
class TransformComp;

class WispsComp : public Component {
 public:
  WispsComp();
  /// Leaves the gameplay manager.
  ~WispsComp() override;

  /// Does nothing: the trail stays until the level unloads.
  void markForRemoval() override;
  /// The player, the trail, the dark self on the first point, then the gameplay manager.
  void init() override;
  /// Keeps the dark self showing the other character; moves on when the player is near.
  void update() override;

  /// Reads this file instead of the level's own (before init).
  void setFile(const std::string& path) { file_ = path; }
  /// Reads the file into the trail: file order, then sorted by order (equal orders keep file order).
  void buildTrail(const std::string& path);
  /// Leaves the point for the next one of the trail; nothing when the trail is done.
  void move();

  TransformComp* transform = nullptr;         ///< Its entity's transform, moved from point to point.
  TransformComp* playerTransform = nullptr;   ///< The player's transform.
  AIPlayer* playerController = nullptr;       ///< The player's controller (which character is played).
  bool darkSelfShown = false;                 ///< The dark self's particles are spawned.
  std::string shownCharacter = "hun";         ///< "hun" or "po": whose dark self is shown.
  std::deque<Wisp> trail;                     ///< The points not yet visited, the next first.
  bool firstMove = true;                      ///< The move of init, which makes no fade-out.

  /// Distance on the ground plane within which the player makes the dark self move on.
  static constexpr float kReach = 5.0f;

 private:
  const std::string& darkSelfGroup() const;
  const std::string& fadeOutGroup() const;

  SoundComp* sound_ = nullptr;
  std::string file_;
  bool registered_ = false;
};
