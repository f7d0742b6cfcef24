// The render lists' techniques: the G-buffer family the stage passes draw
// with, the forward and transparent ones, and the skinned shadow technique.
//
// Appended to techniques.fx after deferred_lighting.fx (the effect format has
// no include); stage names start with "sc_" so nothing clashes. Uniforms that
// techniques.fx may already declare are guarded.
//
// G-buffer layout (deferred_lighting.fx): 0 albedo + specular mask, 1 world
// normal * 0.5 + 0.5 with a = 1, 2 linear view depth / camera_zfar packed over
// four channels, 3 r self-illumination, g receives-shadow.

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
#ifndef NERITH_MATERIAL_UNIFORMS
#define NERITH_MATERIAL_UNIFORMS
#ifndef NERITH_TEXTURE_DIFFUSE
#define NERITH_TEXTURE_DIFFUSE
uniform sampler2D texture_diffuse;
#endif
uniform sampler2D texture_normalmap;
uniform sampler2D texture_diffuse_self_illum;
uniform sampler2D texture_specularmap;
uniform sampler2D texture_lightmap;
uniform sampler2D texture_rgb_multiply;
uniform bool useChannel2;
uniform int ndiffuse_mix_textures;
uniform int nnormal_mix_textures;
uniform sampler2D texture_mix_map;
uniform sampler2D texture_mix_map1;
uniform sampler2D texture_mix_map2;
uniform sampler2D texture_mix_map3;
#endif

vec4 sc_packDepth(float d) {
  vec4 enc = fract(clamp(d, 0.0, 0.99999994) * vec4(1.0, 255.0, 65025.0, 16581375.0));
  enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
  return enc;
}

[vertex sc_vs_scene]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 normal;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = TEXCOORD1) in vec2 uv1;
out vec2 v_uv;
out vec3 v_normal;
out float v_depth;
void main() {
  vec4 w = vec4(pos, 1.0) * world;
  v_normal = (vec4(normal, 0.0) * world).xyz;
  v_uv = useChannel2 ? uv1 : uv0;
  // Right-handed view: what lies ahead has negative z.
  v_depth = -(w * view).z / max(camera_zfar, 1e-3);
  gl_Position = w * view_proj;
}

[vertex sc_vs_shadow]
layout(location = POSITION0) in vec3 pos;
out float v_depth;
void main() {
  gl_Position = vec4(pos, 1.0) * world * view_proj;
  v_depth = gl_Position.z / gl_Position.w;
}

[fragment sc_fs_gbuffer]
in vec2 v_uv;
in vec3 v_normal;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  vec4 albedo = texture(texture_diffuse, v_uv) * texture(texture_rgb_multiply, v_uv);
  oColor0 = vec4(albedo.rgb, texture(texture_specularmap, v_uv).r);
  vec3 n = length(v_normal) > 0.0 ? normalize(v_normal) : vec3(0.0, 1.0, 0.0);
  oColor1 = vec4(n * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(texture(texture_diffuse_self_illum, v_uv).r, 1.0, 0.0, 0.0);
}

[common]
// The smash's shock wave (x, y, z = its centre, w = its current strength, set
// every frame by the player's radial forces). Plants within 10 units bend away
// from the centre, more the higher the vertex stands above the plant's base.
uniform vec4 radialForce;
vec3 sc_radialBend(vec3 worldPos, float heightOverBase) {
  vec2 away = worldPos.xz - radialForce.xz;
  float dist = length(away);
  float reach = clamp(1.0 - dist / 10.0, 0.0, 1.0);
  vec2 dir = dist > 1e-4 ? away / dist : vec2(0.0);
  float push = radialForce.w * reach * max(heightOverBase, 0.0) * 0.08;
  return worldPos + vec3(dir.x * push, -abs(push) * 0.25, dir.y * push);
}

[vertex sc_vs_vegetation]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 normal;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = TEXCOORD1) in vec2 uv1;
out vec2 v_uv;
out vec3 v_normal;
out float v_depth;
void main() {
  vec4 w = vec4(pos, 1.0) * world;
  w.xyz = sc_radialBend(w.xyz, pos.y);
  v_normal = (vec4(normal, 0.0) * world).xyz;
  v_uv = useChannel2 ? uv1 : uv0;
  v_depth = -(w * view).z / max(camera_zfar, 1e-3);
  gl_Position = w * view_proj;
}

[fragment sc_fs_vegetation]
in vec2 v_uv;
in vec3 v_normal;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  vec4 albedo = texture(texture_diffuse, v_uv);
  if (albedo.a < 0.5) discard;
  oColor0 = vec4(albedo.rgb, 0.0);
  oColor1 = vec4(vec3(0.0, 1.0, 0.0) * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 0.0);
}

[fragment sc_fs_mix]
in vec2 v_uv;
in vec3 v_normal;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  vec4 sum = texture(texture_mix_map, v_uv);
  if (ndiffuse_mix_textures > 1) sum += texture(texture_mix_map1, v_uv);
  if (ndiffuse_mix_textures > 2) sum += texture(texture_mix_map2, v_uv);
  if (ndiffuse_mix_textures > 3) sum += texture(texture_mix_map3, v_uv);
  oColor0 = vec4(sum.rgb / float(max(1, min(ndiffuse_mix_textures, 4))), 0.0);
  vec3 n = length(v_normal) > 0.0 ? normalize(v_normal) : vec3(0.0, 1.0, 0.0);
  oColor1 = vec4(n * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 0.0);
}

[fragment sc_fs_dummy]
// Far proxies: one texel of the diffuse map and a flat up normal.
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  oColor0 = vec4(texture(texture_diffuse, vec2(0.5)).rgb, 0.0);
  oColor1 = vec4(0.5, 1.0, 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 0.0);
}

[fragment sc_fs_forward]
in vec2 v_uv;
void main() { oColor0 = texture(texture_diffuse, v_uv) * texture(texture_rgb_multiply, v_uv); }

[fragment sc_fs_shadow]
in float v_depth;
void main() { oColor0 = sc_packDepth(v_depth); }

[technique tech_deferred_gbuffer]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer

[technique tech_forward]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_forward
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

[technique tech_deferred_gbuffer_transparent]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer
  AlphaBlendEnable = FALSE

[technique tech_deferred_cloth]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer
  CullMode = NONE

[technique tech_deferred_vegetation]
pass p0
  vertex = sc_vs_vegetation
  fragment = sc_fs_vegetation
  CullMode = NONE

[technique tech_deferred_gbuffer_mix]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_mix

[technique tech_deferred_gbuffer_dummy]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_dummy

[technique tech_shadow_gen_skin]
// Skinning joins with the animation's skinned draw; until then the bind pose casts.
pass p0
  vertex = sc_vs_shadow
  fragment = sc_fs_shadow
  CullMode = NONE
  ZEnable = TRUE
  ZWriteEnable = TRUE
  ZFunc = LESSEQUAL
  AlphaBlendEnable = FALSE
