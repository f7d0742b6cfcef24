#pragma once
// Wavefront OBJ reader for the .mesh writer: positions, texture coordinates,
// normals and polygon faces (fan-triangulated); each "usemtl" starts a group.
// OBJ is right-handed with v up from the bottom of the image; the reader turns
// it into the engine's left-handed space (z negated, v flipped); the corner
// order is kept, which is the engine's front winding after the mirror.
#include <string>

#include "tools/meshwriter/MeshBuilder.h"

class ObjReader {
 public:
  /// Reads the file at path into out; false with error naming the file and line on a bad file.
  static bool read(const std::string& path, MeshBuilder& out, std::string& error);
  /// Reads OBJ text (name is used in messages).
  static bool parse(const std::string& text, const std::string& name, MeshBuilder& out, std::string& error);
};
