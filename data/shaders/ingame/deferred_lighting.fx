// Lighting half of the deferred renderer: light accumulation, point and
// directional lights, shadow-map generation and the cube-map merges.
//
// This file is appended to techniques.fx (the effect format has no include);
// every stage name starts with "dl_" so nothing clashes with the G-buffer and
// forward techniques there.
//
// G-buffer layout (four A8R8G8B8 targets) that every G-buffer technique writes:
//   0 diffuse   rgb albedo, a specular mask (0..1)
//   1 normal    rgb world normal * 0.5 + 0.5, a 1 where geometry was drawn (cleared to 0)
//   2 world pos linear view depth / camera_zfar packed over the four channels
//               with dl_packDepth (cleared to 0xFFFFFFFF, which decodes above 1: nothing drawn)
//   3 extra     r self-illumination (0..1), g receives-shadow flag, ba free
// World positions are rebuilt from the depth with "ray_dir_ctes" and the camera.
//
// Early tests: every fragment stage may discard (the device's alpha test), and a software
// rasterizer then runs the shader on every pixel and tests depth and stencil afterwards
// whenever the pass writes either. The stages that never discard themselves (the G-buffer
// writers, the point light's shading) ask for the tests before the shader instead: an
// occluded or unmarked pixel then costs no shading. The game draws nothing with the alpha
// test, which these stages would no longer honour for depth and stencil writes.

[common]
#ifndef NERITH_FRAME_UNIFORMS
#define NERITH_FRAME_UNIFORMS
uniform mat4 world;
uniform mat4 view;
uniform mat4 view_proj;
uniform vec3 camera_pos;
uniform float camera_zfar;
uniform float game_time;
#endif
uniform sampler2D texture_diffuse_gbuffer;
uniform sampler2D texture_normal_gbuffer;
uniform sampler2D texture_world_pos_gbuffer;
uniform sampler2D texture_extra_gbuffer;
uniform sampler2D texture_light_acc_prev;
uniform sampler2D texture_shadowzmap;
uniform vec2 ray_dir_ctes;
uniform vec2 correction_offset_dx9;
uniform vec2 inv_screen_resolution;
uniform float specular_itensity;
uniform float specular_power;
uniform float ambient_intensity;
uniform vec3 ambient_color;
uniform float minSunLight;
uniform float maxSunLight;
uniform vec3 light_world_space;
uniform vec3 light_view_space;
uniform vec3 light_color;
uniform float light_min_radius;
uniform float light_max_radius;
uniform float light_intensity;
uniform vec3 light_dir;
uniform vec3 light_dir_view_space;
uniform float nsplits;
uniform float sun_in_ambient;
uniform mat4 camera_view_proj_offset_splits[4];
uniform float shadow_splits_near[4];
uniform float shadow_splits_far[4];
uniform sampler2D texture_main;
uniform sampler2D texture_aux;
uniform sampler2D texture_models;
uniform sampler2D texture_player;
uniform float player_fade;

// Depth in [0, 1) over four 8-bit channels; 1.0 and above means "nothing drawn".
vec4 dl_packDepth(float d) {
  vec4 enc = fract(clamp(d, 0.0, 0.99999994) * vec4(1.0, 255.0, 65025.0, 16581375.0));
  enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
  return enc;
}
float dl_unpackDepth(vec4 enc) { return dot(enc, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }

struct DlSurface {
  vec3 albedo;
  float specMask;
  vec3 normal;
  vec3 pos;
  float depth;  // fraction of camera_zfar
  vec4 extra;
  bool drawn;
};

// Reads the G-buffer texel under the fragment and rebuilds its world position.
// (The pixel comes from the fragment stage: [common] is compiled into vertex stages too.)
DlSurface dl_readSurface(ivec2 px) {
  DlSurface s;
  vec4 d = texelFetch(texture_diffuse_gbuffer, px, 0);
  vec4 n = texelFetch(texture_normal_gbuffer, px, 0);
  s.albedo = d.rgb;
  s.specMask = d.a;
  s.normal = normalize(n.xyz * 2.0 - 1.0);
  s.extra = texelFetch(texture_extra_gbuffer, px, 0);
  s.depth = dl_unpackDepth(texelFetch(texture_world_pos_gbuffer, px, 0));
  s.drawn = n.a > 0.5 && s.depth < 1.0;
  // Texel centre in [0, 1] from the top-left, then the view-space ray through it
  // (right-handed view space: the camera looks down -z).
  vec2 uv = (vec2(px) + 0.5) * inv_screen_resolution;
  vec3 rayView = vec3((uv.x * 2.0 - 1.0) * ray_dir_ctes.x, (1.0 - uv.y * 2.0) * ray_dir_ctes.y, -1.0);
  vec3 pView = rayView * (s.depth * camera_zfar);
  // The view matrix is orthonormal: world = rotation^T * (pView - translation).
  // Row vectors as in Direct3D: pView = pWorld * R + t, with t the fourth row.
  mat3 r = mat3(view);
  vec3 t = vec3(view[0][3], view[1][3], view[2][3]);
  s.pos = (pView - t) * transpose(r);
  return s;
}

float dl_specular(DlSurface s, vec3 toLight) {
  vec3 toEye = normalize(camera_pos - s.pos);
  vec3 h = normalize(toLight + toEye);
  return specular_itensity * pow(max(dot(s.normal, h), 0.0), specular_power) * s.specMask;
}

// 1 lit, 0 in shadow; pixels outside every split are lit.
float dl_shadow(DlSurface s) {
  int n = int(nsplits + 0.5);
  if (n <= 0 || s.extra.g < 0.5) return 1.0;
  vec4 pv = vec4(s.pos, 1.0) * view;
  for (int i = 0; i < 4; ++i) {
    if (i >= n) break;
    if (s.depth < shadow_splits_near[i] || s.depth >= shadow_splits_far[i]) continue;
    vec4 lp = pv * camera_view_proj_offset_splits[i];
    vec3 t = lp.xyz / lp.w;
    if (t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0 || t.z > 1.0) return 1.0;
    vec2 atlas = vec2((float(i) + t.x) / float(n), t.y);
    float stored = dl_unpackDepth(texture(texture_shadowzmap, atlas));
    return (t.z - 0.002 > stored) ? 0.0 : 1.0;
  }
  return 1.0;
}

// The light of the directional light whose parameters are set, shadows included.
vec3 dl_directional(DlSurface s) {
  vec3 toLight = -normalize(light_dir);
  float ndl = max(dot(s.normal, toLight), 0.0);
  float sun = mix(minSunLight, maxSunLight, dl_shadow(s));
  vec3 c = light_color * light_intensity * sun;
  return c * (s.albedo * ndl + dl_specular(s, toLight) * step(0.0001, ndl));
}

[sampler texture_shadowzmap]
MinFilter = POINT
MagFilter = POINT
MipFilter = NONE
AddressU = CLAMP
AddressV = CLAMP

[sampler texture_main]
MinFilter = POINT
MagFilter = POINT
AddressU = CLAMP
AddressV = CLAMP

[sampler texture_aux]
MinFilter = POINT
MagFilter = POINT
AddressU = CLAMP
AddressV = CLAMP

[sampler texture_models]
MinFilter = POINT
MagFilter = POINT
AddressU = CLAMP
AddressV = CLAMP

[sampler texture_player]
MinFilter = POINT
MagFilter = POINT
AddressU = CLAMP
AddressV = CLAMP

[vertex dl_vs_quad]
layout(location = POSITION0) in vec3 pos;
layout(location = TEXCOORD0) in vec2 uv;
out vec2 v_uv;
void main() { gl_Position = vec4(pos, 1.0); v_uv = uv; }

[vertex dl_vs_light_volume]
layout(location = POSITION0) in vec3 pos;
void main() {
  vec3 p = pos * light_max_radius + light_world_space;
  gl_Position = vec4(p, 1.0) * view_proj;
}

[vertex dl_vs_shadow]
layout(location = POSITION0) in vec3 pos;
out float v_depth;
void main() {
  gl_Position = vec4(pos, 1.0) * world * view_proj;
  v_depth = gl_Position.z / gl_Position.w;
}

// The passes that only test the stencil write none of it (StencilWriteMask = 0): every
// fragment stage may discard (the alpha test), and a software rasterizer then tests the
// stencil only after the shader has run, for every pixel, whenever the pass could write it.

// Pass 0, where the G-buffer pass just drew (stencil 1): the ambient light over
// what the accumulation held, weighted by the opacity in extra.a (1 for solid
// geometry; layers premultiply their colour by it), plus the first directional
// light when sun_in_ambient is 1, which saves that light its own full-screen
// read of the G-buffer. The accumulation is read only at the pixel this
// invocation writes.
[fragment dl_fs_clear_la]
void main() {
  ivec2 px = ivec2(gl_FragCoord.xy);
  DlSurface s = dl_readSurface(px);
  vec3 ambient = ambient_color * ambient_intensity + vec3(s.extra.r);
  float a = clamp(s.extra.a, 0.0, 1.0);
  vec3 below = a < 1.0 ? texelFetch(texture_light_acc_prev, px, 0).rgb : vec3(0.0);
  vec3 sun = (sun_in_ambient > 0.5 && s.drawn) ? dl_directional(s) : vec3(0.0);
  oColor0 = vec4(below * (1.0 - a) + s.albedo * ambient + sun, 1.0);
}

// Pass 1, everywhere else: the sky (nothing drawn) shows its colour; what an
// earlier pass lit keeps its light.
[fragment dl_fs_keep_la]
void main() {
  ivec2 px = ivec2(gl_FragCoord.xy);
  DlSurface s = dl_readSurface(px);
  oColor0 = s.drawn ? texelFetch(texture_light_acc_prev, px, 0) : vec4(s.albedo, 0.0);
}

// Runs only where the stencil says the pixel was drawn and lies inside the
// volume, so it has no discard: that keeps the stencil test ahead of the shader.
// Corners of the icosahedron outside the sphere get an attenuation of 0.
[fragment dl_fs_point_light]
layout(early_fragment_tests) in;  // no discard here: see "Early tests" at the top of deferred_lighting.fx
void main() {
  DlSurface s = dl_readSurface(ivec2(gl_FragCoord.xy));
  vec3 toLight = light_world_space - s.pos;
  float dist = length(toLight);
  toLight /= max(dist, 1e-5);
  float att = clamp((light_max_radius - dist) / max(light_max_radius - light_min_radius, 1e-4), 0.0, 1.0);
  float ndl = max(dot(s.normal, toLight), 0.0);
  vec3 c = light_color * light_intensity * att;
  oColor0 = vec4(c * (s.albedo * ndl + dl_specular(s, toLight) * step(0.0001, ndl)), 0.0);
}

[fragment dl_fs_light_volume_mark]
void main() { oColor0 = vec4(0.0); }

[fragment dl_fs_directional_light]
void main() {
  DlSurface s = dl_readSurface(ivec2(gl_FragCoord.xy));
  if (!s.drawn) discard;
  oColor0 = vec4(dl_directional(s), 0.0);
}

[fragment dl_fs_shadow]
in float v_depth;
void main() { oColor0 = dl_packDepth(v_depth); }

[fragment dl_fs_merge_scene_entities]
in vec2 v_uv;
void main() {
  vec4 scene = texture(texture_main, v_uv);
  vec4 ent = texture(texture_aux, v_uv);
  oColor0 = vec4(mix(scene.rgb, ent.rgb, clamp(ent.a, 0.0, 1.0)), 1.0);
}

[fragment dl_fs_merge_po_hun]
in vec2 v_uv;
void main() {
  vec4 scene = texture(texture_main, v_uv);
  vec4 models = texture(texture_models, v_uv);
  vec4 player = texture(texture_player, v_uv);
  vec3 c = mix(scene.rgb, models.rgb, clamp(models.a, 0.0, 1.0));
  c = mix(c, player.rgb, clamp(player.a * player_fade, 0.0, 1.0));
  oColor0 = vec4(c, 1.0);
}

[technique tech_clear_la]
pass p0
  vertex = dl_vs_quad
  fragment = dl_fs_clear_la
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = EQUAL
  StencilRef = 1
  StencilPass = KEEP
  StencilWriteMask = 0
pass p1
  vertex = dl_vs_quad
  fragment = dl_fs_keep_la
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = NOTEQUAL
  StencilRef = 1
  StencilPass = KEEP
  StencilWriteMask = 0

// A light per two passes. Pass 0 marks the pixels whose surface lies inside the
// volume: every face of the volume that is behind the surface flips stencil bit
// 2, so the bit stays set only where the back of the volume is behind the
// surface and its front is not (a camera inside the volume has no front).
// Pass 1 shades where bit 1 (drawn by the G-buffer pass just run) and bit 2 are
// both set and clears bit 2 as it goes, so each pixel is lit once and the next
// light starts clean; it draws both faces so a volume cut by the far plane
// leaves no mark behind.
[technique tech_deferred_point_lights_ico]
pass p0
  vertex = dl_vs_light_volume
  fragment = dl_fs_light_volume_mark
  CullMode = NONE
  ZEnable = TRUE
  ZFunc = LESSEQUAL
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
  ColorWriteEnable = 0
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilFail = KEEP
  StencilZFail = INVERT
  StencilPass = KEEP
  StencilWriteMask = 2
pass p1
  vertex = dl_vs_light_volume
  fragment = dl_fs_point_light
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  ColorWriteEnable = 15
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
  StencilEnable = TRUE
  StencilFunc = EQUAL
  StencilRef = 3
  StencilMask = 3
  StencilFail = ZERO
  StencilZFail = ZERO
  StencilPass = ZERO
  StencilWriteMask = 2

// The same light shaded over its whole screen area, each pixel reading the
// G-buffer: the reference the rejecting technique above is checked against.
[fragment dl_fs_point_light_unrejected]
void main() {
  DlSurface s = dl_readSurface(ivec2(gl_FragCoord.xy));
  if (!s.drawn) discard;
  vec3 toLight = light_world_space - s.pos;
  float dist = length(toLight);
  if (dist >= light_max_radius) discard;
  toLight /= max(dist, 1e-5);
  float att = clamp((light_max_radius - dist) / max(light_max_radius - light_min_radius, 1e-4), 0.0, 1.0);
  float ndl = max(dot(s.normal, toLight), 0.0);
  vec3 c = light_color * light_intensity * att;
  oColor0 = vec4(c * (s.albedo * ndl + dl_specular(s, toLight) * step(0.0001, ndl)), 0.0);
}

[technique tech_deferred_point_lights_unrejected]
pass p0
  vertex = dl_vs_light_volume
  fragment = dl_fs_point_light_unrejected
  CullMode = CW
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
  // Only what the G-buffer pass just drew: a layer pass must not light the level twice.
  StencilEnable = TRUE
  StencilFunc = EQUAL
  StencilRef = 1
  StencilPass = KEEP
  StencilWriteMask = 0

[technique tech_deferred_directional_light]
pass p0
  vertex = dl_vs_quad
  fragment = dl_fs_directional_light
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
  // Only what the G-buffer pass just drew: a layer pass must not light the level twice.
  StencilEnable = TRUE
  StencilFunc = EQUAL
  StencilRef = 1
  StencilPass = KEEP
  StencilWriteMask = 0

[technique tech_shadow_gen]
pass p0
  vertex = dl_vs_shadow
  fragment = dl_fs_shadow
  CullMode = NONE
  ZEnable = TRUE
  ZWriteEnable = TRUE
  ZFunc = LESSEQUAL
  AlphaBlendEnable = FALSE

[technique tech_merge_scene_entities_to_cube_map]
pass p0
  vertex = dl_vs_quad
  fragment = dl_fs_merge_scene_entities
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE

[technique tech_merge_po_hun_cubemap]
pass p0
  vertex = dl_vs_quad
  fragment = dl_fs_merge_po_hun
  CullMode = NONE
  ZEnable = FALSE
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
