#pragma once
// Which camera the renderer currently draws with. The render manager installs
// a getter for its current camera; the core's debugging aids read it through
// here because the core sits below the renderer.
#include <functional>

class CameraComp;

class RenderCamera {
 public:
  /// Returns the renderer's current camera, or null.
  typedef std::function<CameraComp*()> Getter;

  /// Installs (or, with an empty function, removes) the getter.
  static void install(Getter getter) { slot() = std::move(getter); }
  /// The renderer's current camera, or null when none is installed.
  static CameraComp* current() {
    Getter& getter = slot();
    return getter ? getter() : nullptr;
  }

 private:
  static Getter& slot() {
    static Getter getter;
    return getter;
  }
};
