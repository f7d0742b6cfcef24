#include "game/core/RenderMutex.h"

#include <atomic>
#include <thread>

#include "game/core/RenderDevice.h"
#include "platform/base/RecursiveMutex.h"

namespace {

platform::RecursiveMutex* g_mutex = nullptr;
std::atomic<bool> g_created{false};
// Written only by the thread holding the mutex.
int g_depth = 0;
std::atomic<std::thread::id> g_owner{};

platform::RecursiveMutex& mutex() {
  createRenderMutex();
  return *g_mutex;
}

}  // namespace

void createRenderMutex() {
  // Built before main by the game object, on the main thread; never destroyed so
  // that the loading thread and exit-time code can still use it.
  if (!g_created.load()) {
    static platform::RecursiveMutex instance;
    g_mutex = &instance;
    g_created = true;
  }
}

void lockRenderMutex() {
  mutex().lock();
  if (++g_depth == 1) {
    g_owner = std::this_thread::get_id();
    RenderDevice::get().acquireContext();
  }
}

void unlockRenderMutex() {
  if (g_owner.load() != std::this_thread::get_id() || g_depth == 0) return;  // not ours to release
  if (g_depth == 1) {
    RenderDevice::get().releaseContext();
    g_owner = std::thread::id();
  }
  --g_depth;
  mutex().unlock();
}

int RenderMutex::releaseAllLevels() {
  const int levels = levelsHeldByThisThread();
  for (int i = 0; i < levels; ++i) unlockRenderMutex();
  return levels;
}

void RenderMutex::restoreLevels(int levels) {
  for (int i = 0; i < levels; ++i) lockRenderMutex();
}

int RenderMutex::levelsHeldByThisThread() {
  return g_owner.load() == std::this_thread::get_id() ? g_depth : 0;
}
