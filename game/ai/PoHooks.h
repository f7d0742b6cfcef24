#pragma once
// What po's controller asks of other subsystems: the look of her
// invisibility, the countdown of the balls around her neck, the gesture of her
// reveal, and the camera after a teleport. The controller only says when; the
// gameplay side installs the game's answers, and tests install a recording one.
// Without an installed answer every call does nothing.
class PoHooks {
 public:
  virtual ~PoHooks() = default;

  /// Po starts fading out of sight over seconds.
  virtual void startPoInvisibility(float) {}
  /// Po fades back into sight over seconds (0: at once).
  virtual void endPoInvisibility(float) {}
  /// The neck balls light again one by one over count seconds (the recharge).
  virtual void setPoNeckBallsActive(float) {}
  /// Every neck ball goes out.
  virtual void resetPoNeckBalls() {}
  /// Po's reveal gesture starts (its hand particles follow the action).
  virtual void activateRevealer() {}
  /// The main camera turns to look the way the player faces.
  virtual void alignCameraToPlayer() {}

  /// The answers in use.
  static PoHooks& get();
  /// Installs answers (null: none, every call does nothing).
  static void set(PoHooks* hooks);
};
