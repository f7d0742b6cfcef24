#pragma once

/// What the scene drives: build the world at boot, step it each frame, tear it down at unload.
class PhysicsManager {
 public:
  /// Nothing to release here.
  virtual ~PhysicsManager() = default;
  /// Builds the world for the scene being booted.
  virtual void init() = 0;
  /// Advances the world by one frame.
  virtual void update() = 0;
  /// Destroys the world and everything in it.
  virtual void clear() = 0;
};
