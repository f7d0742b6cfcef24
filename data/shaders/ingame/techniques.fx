// The game's shared effect. Format: see platform/effect/EffectSource.h.
// Matrices are Direct3D's: multiply row vectors, vec4(p, 1.0) * world.
// Full-screen passes draw the quads of game/render/RenderUtils.h: drawScreenQuad
// has v = 0 at the bottom of the screen, drawScreenQuadTopDown at the top.

// The lighting half and the render lists' techniques come first; their frame
// and material uniforms are declared there, each under its guard.
#include "deferred_lighting.fx"
#include "scene_techniques.fx"
#include "sky.fx"
#include "particles.fx"
#include "skinning.fx"
#include "trails.fx"
#include "invisibility.fx"
#include "enemy.fx"
#include "glow.fx"
#include "looks.fx"
#include "masks.fx"

[common]
uniform mat4 prev_world;
uniform mat4 world_view;
#ifndef NERITH_FRAME_UNIFORMS
#define NERITH_FRAME_UNIFORMS
uniform mat4 world;
uniform mat4 view;
uniform mat4 view_proj;
uniform float game_time;
uniform vec3 camera_pos;
uniform float camera_zfar;
#endif
#ifndef NERITH_MATERIAL_UNIFORMS
uniform sampler2D texture_diffuse;
#endif

[sampler texture_diffuse]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR
MipFilter = LINEAR

[vertex vs_screen_quad]
layout(location = POSITION0) in vec3 in_pos;
layout(location = TEXCOORD0) in vec2 in_uv;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_pos, 1.0);
  v_uv = in_uv;
}

[fragment fs_image2d]
in vec2 v_uv;
void main() {
  // drawScreenQuad puts v = 0 at the bottom; textures keep their first row at the top.
  oColor0 = texture(texture_diffuse, vec2(v_uv.x, 1.0 - v_uv.y));
}

[vertex vs_textured]
layout(location = POSITION0) in vec3 in_pos;
layout(location = TEXCOORD0) in vec2 in_uv;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_pos, 1.0) * world * view_proj;
  v_uv = in_uv;
}

[fragment fs_textured]
in vec2 v_uv;
void main() {
  oColor0 = texture(texture_diffuse, v_uv);
}

// Copies a texture to the whole current target.
[technique tech_image2d]
pass p0
  vertex = vs_screen_quad
  fragment = fs_image2d
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// A textured object in the world (debug and fallback draws).
[technique tech_textured]
pass p0
  vertex = vs_textured
  fragment = fs_textured
  ZEnable = TRUE
  ZWriteEnable = TRUE
  CullMode = CCW

// The post-processing passes close the file; they read the uniforms declared above.
#include "postprocess.fx"
#include "hdr.fx"
#include "menu.fx"
