#pragma once
// An exported class kept for the tool's scripts that name it; nothing in the library uses it.
#include "platform/maxsdk/PluginEntry.h"
#include "platform/maxsdk/Tab.h"

class PLUGIN_EXPORT VertexNormalsControl {
 public:
  /// Enabled, with no normals.
  VertexNormalsControl();

 private:
  [[maybe_unused]] bool enabled_;
  Tab<float> normals_;  // x, y, z of each vertex normal
};
