#pragma once
// The one process-wide render mutex. It serialises the loading thread's drawing
// of the previous scene with the scene parser's elements, and the graphics
// context follows it: whoever takes it first (depth 0 -> 1) gets the context
// made current, and whoever lets go last (1 -> 0) releases it.

/// Creates the render mutex once; later calls do nothing.
void createRenderMutex();
/// Waits for the render mutex (re-entrant for its owner).
void lockRenderMutex();
/// Releases one level of the render mutex.
void unlockRenderMutex();

/// Extra operations on the render mutex beyond lock and unlock.
class RenderMutex {
 public:
  /// Lets go of every level this thread holds; returns how many it held (for restoreLevels).
  static int releaseAllLevels();
  /// Takes the mutex again `levels` times (after releaseAllLevels).
  static void restoreLevels(int levels);
  /// Levels the calling thread holds now (0 when another thread or none holds it).
  static int levelsHeldByThisThread();
};
