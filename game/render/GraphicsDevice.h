#pragma once
// The game's one graphics device (`d3dDevice`) and its hookup to the frame loop:
// the frame loop sees it through IRenderDevice; the application's hooks create
// and release it and load the shared effect.
#include <string>

#include "game/core/RenderDevice.h"
#include "platform/d3d9/Device.h"

struct ApplicationHooks;
namespace platform {
class Window;
}

/// The global device, created by the application at start-up; null before and after.
extern Device* d3dDevice;

class GraphicsDevice : public IRenderDevice {
 public:
  /// Clears the bound targets of the global device.
  void clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  /// Starts a frame; false without a device.
  bool beginScene() override;
  /// Ends a frame.
  void endScene() override;
  /// Shows the back buffer.
  void present() override;
  /// Makes the GL context current on this thread (it holds the render mutex).
  void acquireContext() override;
  /// Detaches the GL context from this thread.
  void releaseContext() override;
  /// Frees the window layer's per-thread storage of the calling thread.
  void threadEnding() override;

  /// Presentation parameters for a back buffer of w x h: full screen X8R8G8B8, windowed the
  /// desktop format, discard, D24S8 depth; presentMode 0 immediate, 1 one, 2 two (one windowed).
  static D3DPRESENT_PARAMETERS presentParameters(int width, int height, bool fullscreen, int presentMode);
  /// ApplicationHooks::createDevice: creates d3dDevice on the window; null with a reason on failure.
  static IRenderDevice* create(platform::Window& window, int width, int height, bool fullscreen, std::string* error);
  /// ApplicationHooks::releaseDevice: releases d3dDevice.
  static void release(IRenderDevice* device);
  /// Fills the four graphics hooks of the application (device, effects).
  static void installHooks(ApplicationHooks& hooks);
};
