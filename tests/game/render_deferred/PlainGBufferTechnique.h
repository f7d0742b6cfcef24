#pragma once
// A G-buffer technique for plain lit geometry that writes the game's G-buffer
// layout (see data/shaders/ingame/deferred_lighting.fx), plus "tech_image2d",
// for the deferred tests and the deferred-frame benchmark. Append it to the
// lighting file's text before building the effect.

namespace deferredtest {

// Writes the G-buffer as the game's G-buffer techniques do (see deferred_lighting.fx):
// opaque (extra.a 1), marking what it drew with stencil 1 for the light pass.
inline const char* kPlainGBufferTechnique = R"(
[common]
uniform vec3 test_albedo;
[vertex test_vs_gbuffer]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 nrm;
out vec3 v_normal;
out float v_depth;
void main() {
  vec4 w = vec4(pos, 1.0) * world;
  v_normal = (vec4(nrm, 0.0) * world).xyz;
  v_depth = -(w * view).z / camera_zfar;
  gl_Position = w * view_proj;
}
[fragment test_fs_gbuffer]
in vec3 v_normal;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  oColor0 = vec4(test_albedo, 0.0);
  oColor1 = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);
  oColor2 = dl_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 1.0);
}
[technique tech_test_gbuffer]
pass p0
  vertex = test_vs_gbuffer
  fragment = test_fs_gbuffer
  CullMode = NONE
  ZEnable = TRUE
  ZWriteEnable = TRUE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
[fragment test_fs_image]
uniform sampler2D texture_diffuse;
in vec2 v_uv;
void main() { oColor0 = texture(texture_diffuse, v_uv); }
[technique tech_image2d]
pass p0
  vertex = dl_vs_quad
  fragment = test_fs_image
  CullMode = NONE
  ZEnable = FALSE
)";

}  // namespace deferredtest
