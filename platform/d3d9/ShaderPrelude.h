#pragma once
// The GLSL text wrapped around every program the device runs (effect passes and
// the built-in fixed-function program). It names the attribute locations after
// Direct3D usages, carries the device constants (half-pixel offset, viewport,
// alpha test) and moves every vertex by half a pixel so that rasterisation
// follows Direct3D 9's pixel centres.
#include <string>

class ShaderPrelude {
 public:
  enum Stage { Vertex, Fragment };
  /// Full source of one stage: prelude, shared code, the stage's code, the wrapping main.
  /// The line numbers are where each text starts in the original file (for messages); a
  /// commonLine of 0 means the shared text carries its own #line directives.
  static std::string build(Stage stage, const std::string& common, int commonLine, const std::string& body,
                           int bodyLine);
  /// Binding point of the device-constant uniform block.
  static constexpr unsigned kDeviceBlockBinding = 0;
};
