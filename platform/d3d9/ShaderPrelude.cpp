/*
 * Assembles one GLSL stage as a single string. It starts with a header holding the
 * attribute-location macros and the device uniform block, plus an output declaration for
 * fragments. The caller's shared code and stage code follow, with their main renamed by a macro. A
 * footer then defines the real main: it calls that code and applies the half-pixel shift (vertex)
 * or the alpha test (fragment).
 */
#include "platform/d3d9/ShaderPrelude.h"

namespace {
const char* kCommonHeader = R"(#version 450 core
#define POSITION0 0
#define POSITION1 1
#define BLENDWEIGHT0 2
#define BLENDINDICES0 3
#define NORMAL0 4
#define COLOR0 5
#define COLOR1 6
#define TEXCOORD0 7
#define TEXCOORD1 8
#define TEXCOORD2 9
#define TEXCOORD3 10
#define TEXCOORD4 11
#define TEXCOORD5 12
#define TEXCOORD6 13
#define TEXCOORD7 14
#define TANGENT0 15
layout(std140, binding = 0) uniform NerithDevice {
  vec4 nerith_pixel;     // xy: half-pixel offset in clip units, zw: viewport size in pixels
  vec4 nerith_viewport;  // xy: viewport origin in pixels
  vec4 nerith_alpha;     // x: alpha test on, y: Direct3D compare function, z: reference 0..1
};
)";

// The shift is scaled by w so that after the perspective divide it is exactly nerith_pixel.xy in
// clip units.
const char* kVertexFooter = R"(
#undef main
void main() {
  nerith_user_main();
  gl_Position.xy += nerith_pixel.xy * gl_Position.w;
}
)";

const char* kFragmentHeader = R"(layout(location = 0) out vec4 oColor0;
)";

// f uses Direct3D's compare numbering. 8 always passes, and any value not listed, 1 included,
// discards.
const char* kFragmentFooter = R"(
#undef main
void main() {
  nerith_user_main();
  if (nerith_alpha.x > 0.5) {
    float a = oColor0.a, r = nerith_alpha.z;
    int f = int(nerith_alpha.y + 0.5);
    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass) discard;
  }
}
)";
}  // namespace

std::string ShaderPrelude::build(Stage stage, const std::string& common, int commonLine, const std::string& body,
                                 int bodyLine) {
  std::string s = kCommonHeader;
  if (stage == Fragment) s += kFragmentHeader;
  s += "#define main nerith_user_main\n";
  if (!common.empty()) {
    // A commonLine of 0 writes no directive, so the #line lines inside common stay in force.
    if (commonLine > 0) s += "#line " + std::to_string(commonLine) + "\n";
    s += common;
    s += "\n";
  }
  s += "#line " + std::to_string(bodyLine) + "\n";
  s += body;
  s += stage == Vertex ? kVertexFooter : kFragmentFooter;
  return s;
}
