#pragma once
// Compiles and links a vertex + fragment GLSL pair.
#include <string>

class GlProgram {
 public:
  /// Returns a linked program name, or 0 with the compiler's text in log.
  static unsigned link(const std::string& vertexSource, const std::string& fragmentSource, std::string* log);
};
