#pragma once
// Writes an axis-aligned box as a .mesh file: 24 vertices of type 1002
// (position, normal, one texture set), 36 16-bit indices, one group.
#include <string>

class BoxMeshWriter {
 public:
  /// Writes the box from (x0, y0, z0) to (x1, y1, z1) to the path; false with a message on failure.
  static bool write(const std::string& path, float x0, float y0, float z0, float x1, float y1, float z1);
};
