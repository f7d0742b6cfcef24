#pragma once
// What the frame loop and the scenes need from the graphics device: clear,
// begin/end, present, and making the device's context current on the thread
// that holds the render mutex. The device layer plugs its device in here; until
// one is plugged in, frames run against a device that draws nothing.
#include <cstdint>

/// Clear flags, with Direct3D's numbers.
enum RenderClearFlags : uint32_t {
  CLEAR_TARGET = 1,  ///< colour
  CLEAR_ZBUFFER = 2,  ///< depth
  CLEAR_STENCIL = 4,  ///< stencil
};

/// The graphics device as seen by the frame loop and the scenes.
class IRenderDevice {
 public:
  virtual ~IRenderDevice() = default;
  /// Clears the back buffer (flags from RenderClearFlags, colour 0xAARRGGBB, depth, stencil).
  virtual void clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  /// Starts drawing a frame; false when the device cannot draw now.
  virtual bool beginScene() = 0;
  /// Ends drawing a frame.
  virtual void endScene() = 0;
  /// Shows the whole back buffer.
  virtual void present() = 0;
  /// The calling thread has just taken the render mutex: make the context current here.
  virtual void acquireContext() = 0;
  /// The calling thread is about to let go of the render mutex: detach the context.
  virtual void releaseContext() = 0;
  /// The calling thread, not started by the window layer, is about to end: free what the
  /// layer keeps for it (the loading thread calls this last).
  virtual void threadEnding() {}
};

/// Access to the process's render device.
class RenderDevice {
 public:
  /// The device in use (a do-nothing device when none was set).
  static IRenderDevice& get();
  /// Uses `device` from now on (null restores the do-nothing device); the caller keeps ownership.
  static void set(IRenderDevice* device);
  /// True when a real device was set.
  static bool isSet();
};
