#pragma once
// Hooks the cube-map manager calls around its per-frame update; the player
// mutation cube maps use them to switch the hidden character's animation.
class ICubeMapManagerCallback {
 public:
  /// Nothing to release in the base.
  virtual ~ICubeMapManagerCallback() = default;
  /// Before any cube map of the frame updates.
  virtual void beforeUpdate() {}
  /// After every cube map of the frame has updated.
  virtual void afterUpdate() {}
  /// The level is going away.
  virtual void reset() {}
};
