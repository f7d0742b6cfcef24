#pragma once
// The frame loop's device interface over the Direct3D 9 style device, created
// on the main window with the presentation the game asks for.
#include <string>

#include "game/core/RenderDevice.h"

class Device;
namespace platform {
class Window;
}

/// IRenderDevice over platform/d3d9's Device.
class D3D9RenderDevice : public IRenderDevice {
 public:
  /// Creates the device on the window (back buffer width x height, D24S8, interval ONE windowed, TWO full screen); null with a reason on failure.
  static D3D9RenderDevice* create(platform::Window& window, int width, int height, bool fullscreen,
                                  std::string* error);
  /// Releases the device.
  ~D3D9RenderDevice() override;

  /// Clears target, depth and/or stencil of the whole viewport.
  void clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  /// Begins the frame; false when the device refuses.
  bool beginScene() override;
  /// Ends the frame.
  void endScene() override;
  /// Presents the whole back buffer to the window.
  void present() override;
  /// Makes the device's GL context current on the calling thread.
  void acquireContext() override;
  /// Detaches the GL context from the calling thread.
  void releaseContext() override;

  /// The device, for code that draws.
  Device* device() const { return device_; }

 private:
  explicit D3D9RenderDevice(Device* device) : device_(device) {}
  Device* device_;
};
