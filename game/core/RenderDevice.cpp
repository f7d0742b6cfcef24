/*
 * Holds the device pointer atomically and falls back to a static do-nothing device, so get always
 * returns a usable reference.
 */
#include "game/core/RenderDevice.h"

#include <atomic>

namespace {

class NullRenderDevice : public IRenderDevice {
 public:
  void clear(uint32_t, uint32_t, float, uint32_t) override {}
  bool beginScene() override { return true; }
  void endScene() override {}
  void present() override {}
  void acquireContext() override {}
  void releaseContext() override {}
};

NullRenderDevice g_nullDevice;
std::atomic<IRenderDevice*> g_device{nullptr};

}  // namespace

IRenderDevice& RenderDevice::get() {
  // One load is read, so a concurrent set cannot swap the device between the test and the return.
  IRenderDevice* d = g_device.load();
  return d ? *d : g_nullDevice;
}

void RenderDevice::set(IRenderDevice* device) { g_device = device; }

bool RenderDevice::isSet() { return g_device.load() != nullptr; }
