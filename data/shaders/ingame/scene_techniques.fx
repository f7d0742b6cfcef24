[common]
// The render lists' techniques, unlit until the deferred lighting lands: the
// G-buffer techniques write the surface colour to target 0 (and, for the
// lighting to come, the normal to target 1 and the world position to target 2).
uniform mat4 world;
uniform mat4 view_proj;
uniform float camera_zfar;
uniform sampler2D texture_diffuse;
uniform sampler2D texture_rgb_multiply;
uniform sampler2D texture_lightmap;
uniform bool useChannel2;
uniform int ndiffuse_mix_textures;
uniform sampler2D texture_mix_map;
uniform sampler2D texture_mix_map1;
uniform sampler2D texture_mix_map2;
uniform sampler2D texture_mix_map3;

[vertex vs_scene]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 normal;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = TEXCOORD1) in vec2 uv1;
out vec2 v_uv;
out vec3 v_normal;
out vec3 v_world;
void main() {
  vec4 w = vec4(pos, 1.0) * world;
  v_world = w.xyz;
  v_normal = (vec4(normal, 0.0) * world).xyz;
  v_uv = useChannel2 ? uv1 : uv0;
  gl_Position = w * view_proj;
}

[vertex vs_shadow]
layout(location = POSITION0) in vec3 pos;
out float v_depth;
void main() {
  gl_Position = vec4(pos, 1.0) * world * view_proj;
  v_depth = gl_Position.z / gl_Position.w;
}

[fragment fs_gbuffer]
in vec2 v_uv;
in vec3 v_normal;
in vec3 v_world;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
void main() {
  vec4 albedo = texture(texture_diffuse, v_uv) * texture(texture_rgb_multiply, v_uv);
  oColor0 = vec4(albedo.rgb, 1.0);
  oColor1 = vec4(normalize(v_normal + vec3(0.0, 1e-6, 0.0)) * 0.5 + 0.5, 1.0);
  oColor2 = vec4(v_world, 1.0);
}

[fragment fs_vegetation]
in vec2 v_uv;
void main() {
  vec4 albedo = texture(texture_diffuse, v_uv);
  if (albedo.a < 0.5) discard;
  oColor0 = vec4(albedo.rgb, 1.0);
}

[fragment fs_transparent]
in vec2 v_uv;
void main() { oColor0 = texture(texture_diffuse, v_uv) * texture(texture_rgb_multiply, v_uv); }

[fragment fs_mix]
in vec2 v_uv;
void main() {
  vec4 sum = texture(texture_mix_map, v_uv);
  if (ndiffuse_mix_textures > 1) sum += texture(texture_mix_map1, v_uv);
  if (ndiffuse_mix_textures > 2) sum += texture(texture_mix_map2, v_uv);
  if (ndiffuse_mix_textures > 3) sum += texture(texture_mix_map3, v_uv);
  oColor0 = vec4(sum.rgb / float(max(1, min(ndiffuse_mix_textures, 4))), 1.0);
}

[fragment fs_dummy]
// Far proxies: one texel of the diffuse map, no further work.
void main() { oColor0 = vec4(texture(texture_diffuse, vec2(0.5)).rgb, 1.0); }

[fragment fs_shadow]
in float v_depth;
void main() { oColor0 = vec4(v_depth, v_depth, v_depth, 1.0); }

[technique tech_deferred_gbuffer]
pass p0
  vertex = vs_scene
  fragment = fs_gbuffer

[technique tech_forward]
pass p0
  vertex = vs_scene
  fragment = fs_transparent
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

[technique tech_deferred_gbuffer_transparent]
pass p0
  vertex = vs_scene
  fragment = fs_transparent
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA
  ZWriteEnable = FALSE

[technique tech_deferred_cloth]
pass p0
  vertex = vs_scene
  fragment = fs_gbuffer
  CullMode = NONE

[technique tech_deferred_vegetation]
pass p0
  vertex = vs_scene
  fragment = fs_vegetation
  CullMode = NONE

[technique tech_deferred_gbuffer_mix]
pass p0
  vertex = vs_scene
  fragment = fs_mix

[technique tech_deferred_gbuffer_dummy]
pass p0
  vertex = vs_scene
  fragment = fs_dummy

[technique tech_shadow_gen]
pass p0
  vertex = vs_shadow
  fragment = fs_shadow
  CullMode = NONE

[technique tech_shadow_gen_skin]
pass p0
  vertex = vs_shadow
  fragment = fs_shadow
  CullMode = NONE
