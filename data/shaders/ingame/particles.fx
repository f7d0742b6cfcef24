// CPU particles drawn instanced: stream 0 holds the particle shape (the quad
// "particle" or a small mesh, position and uv), stream 1 one 84-byte record
// per particle (game/particles/Particle.h, ParticleInstance):
//   POSITION1 position, COLOR1 colour rgb + alpha, TEXCOORD1 scale,
//   TEXCOORD2 (tile, next frame + blend, u scroll, v scroll),
//   TEXCOORD3 (rotation axis, rotation), TEXCOORD4 stretch.
// facingType: 0 faces the camera, 1 lies flat (x-z), 2 is a 3-D shape turned
// about its rotation axis. mixColorTextureType: 0 multiplies the texture by
// the colour, 1 takes the colour and the texture's alpha only.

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
#ifndef NERITH_TEXTURE_DIFFUSE
#define NERITH_TEXTURE_DIFFUSE
uniform sampler2D texture_diffuse;
#endif
uniform vec3 camera_left;
uniform vec3 camera_up;
uniform vec3 camera_front;
uniform int facingType;
uniform bool billboardRotation;
uniform bool softparticles;
uniform float softparticlesScale;
uniform float total_frames_x;
uniform float total_frames_y;
uniform float inv_total_frames_x;
uniform float inv_total_frames_y;
uniform int mixColorTextureType;

// Rodrigues' rotation of v by angle a about the unit axis k.
vec3 pt_rotate(vec3 v, vec3 k, float a) {
  float c = cos(a), s = sin(a);
  return v * c + cross(k, v) * s + k * dot(k, v) * (1.0 - c);
}

vec2 pt_tileUv(vec2 uv, float tile) {
  float t = floor(tile + 0.5);
  float col = mod(t, max(total_frames_x, 1.0));
  float row = floor(t * inv_total_frames_x);
  return vec2((uv.x + col) * inv_total_frames_x, (uv.y + row) * inv_total_frames_y);
}

// The texture through the tile (v_tile.x), blended toward the next frame
// (fraction of v_tile.y) and scrolled (v_tile.zw), times the colour.
vec4 pt_shade(vec2 baseUv, vec4 tile, vec4 colour) {
  // The shared sampler clamps: scrolled coordinates wrap here, per pixel.
  vec2 uv = tile.zw == vec2(0.0) ? baseUv : fract(baseUv + tile.zw);
  float blend = tile.y > 0.0 ? fract(tile.y) : 0.0;
  vec4 t = texture(texture_diffuse, pt_tileUv(uv, tile.x));
  if (blend > 0.0) t = mix(t, texture(texture_diffuse, pt_tileUv(uv, floor(tile.y))), blend);
  vec3 rgb = mixColorTextureType == 1 ? colour.rgb : t.rgb * colour.rgb;
  return vec4(rgb, t.a * colour.a);
}

[vertex pt_vs]
layout(location = POSITION0) in vec3 in_pos;
layout(location = TEXCOORD0) in vec2 in_uv;
layout(location = POSITION1) in vec3 i_pos;
layout(location = COLOR1) in vec4 i_color;
layout(location = TEXCOORD1) in vec3 i_scale;
layout(location = TEXCOORD2) in vec4 i_tile;
layout(location = TEXCOORD3) in vec4 i_rotation;
layout(location = TEXCOORD4) in vec3 i_stretch;
out vec2 v_uv;
out vec4 v_tile;
out vec4 v_color;
out vec3 v_world;
void main() {
  vec3 local = in_pos * i_scale * i_stretch;
  vec3 w;
  if (facingType == 2) {
    vec3 axis = length(i_rotation.xyz) > 0.0 ? normalize(i_rotation.xyz) : vec3(0.0, 1.0, 0.0);
    w = i_pos + pt_rotate(local, axis, i_rotation.w);
  } else {
    float a = billboardRotation ? i_rotation.w : 0.0;
    vec2 q = vec2(local.x * cos(a) - local.y * sin(a), local.x * sin(a) + local.y * cos(a));
    if (facingType == 1)
      w = i_pos + vec3(q.x, 0.0, q.y);
    else
      w = i_pos - camera_left * q.x + camera_up * q.y;
  }
  gl_Position = vec4(w, 1.0) * view_proj;
  v_world = w;
  v_uv = in_uv;
  v_tile = i_tile;
  v_color = i_color;
}

[fragment pt_fs]
in vec2 v_uv;
in vec4 v_tile;
in vec4 v_color;
void main() { oColor0 = pt_shade(v_uv, v_tile, v_color); }

[fragment pt_fs_fog]
in vec2 v_uv;
in vec4 v_tile;
in vec4 v_color;
in vec3 v_world;
// The particle fog (Fog::setShaderParams) over the shaded colour.
void main() {
  vec4 c = pt_shade(v_uv, v_tile, v_color);
  oColor0 = vec4(pp_applyFog(c.rgb, v_world), c.a);
}

// Blended over what is behind, read-only depth.
[technique tech_cpu_particle_alpha]
pass p0
  vertex = pt_vs
  fragment = pt_fs
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

// Light added to what is behind (fire, sparks, glows).
[technique tech_cpu_particle_additive]
pass p0
  vertex = pt_vs
  fragment = pt_fs
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = ONE

// Solid shapes (chips, leaves) with depth writes.
[technique tech_cpu_particle_opaque]
pass p0
  vertex = pt_vs
  fragment = pt_fs
  ZWriteEnable = TRUE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// Blended like tech_cpu_particle_alpha, seen through the particle fog.
[technique tech_cpu_particle_alpha_fog]
pass p0
  vertex = pt_vs
  fragment = pt_fs_fog
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA
