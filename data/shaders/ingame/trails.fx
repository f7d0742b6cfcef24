// Ribbon trails ("tech_tail"): one triangle strip per trail description,
// vertices laid down by the trails (game/particles/Tail.h: position, colour,
// u v, time stamp, tile, blend, stitch marker). A vertex fades with its age
// over the batch's "tail_duration": in over the first "tail_fade".x of it and
// out over the last "tail_fade".y. The stitch copies that join consecutive
// trails of one name are invisible, so no ribbon bridges two trails.

[common]
uniform float tail_duration;
uniform vec2 tail_fade;
uniform float tail_total_frames_x;
uniform float tail_total_frames_y;
uniform float tail_inv_total_frames_x;
uniform float tail_inv_total_frames_y;

[vertex vs_tail]
layout(location = POSITION0) in vec3 in_pos;
layout(location = COLOR1) in vec4 in_colour;
layout(location = TEXCOORD0) in vec2 in_uv;
layout(location = TEXCOORD1) in float in_stamp;
layout(location = TEXCOORD2) in vec3 in_tile;
out vec4 v_colour;
out vec2 v_uv;
out vec2 v_uv_next;
out float v_blend;
// The tile's top-left corner in the texture, tiles counted row by row.
vec2 tileCorner(float tile) {
  float t = floor(tile);
  float row = floor(t * tail_inv_total_frames_x);
  return vec2(t - row * tail_total_frames_x, row);
}
void main() {
  gl_Position = vec4(in_pos, 1.0) * view_proj;
  float age = clamp((game_time - in_stamp) / max(tail_duration, 1e-3), 0.0, 1.0);
  float fadeIn = tail_fade.x > 0.0 ? clamp(age / tail_fade.x, 0.0, 1.0) : 1.0;
  float fadeOut = tail_fade.y > 0.0 ? clamp((1.0 - age) / tail_fade.y, 0.0, 1.0) : 1.0 - age;
  v_colour = vec4(in_colour.rgb, in_colour.a * fadeIn * fadeOut * (1.0 - in_tile.z));
  vec2 inv = vec2(tail_inv_total_frames_x, tail_inv_total_frames_y);
  v_uv = (in_uv + tileCorner(in_tile.x)) * inv;
  // The blend value is the next tile plus its weight in the fraction; 0 blends nothing.
  v_blend = in_tile.y > 0.0 ? fract(in_tile.y) : 0.0;
  v_uv_next = (in_uv + tileCorner(in_tile.y)) * inv;
}

[fragment fs_tail]
in vec4 v_colour;
in vec2 v_uv;
in vec2 v_uv_next;
in float v_blend;
void main() {
  vec4 texel = mix(texture(texture_diffuse, v_uv), texture(texture_diffuse, v_uv_next), v_blend);
  oColor0 = texel * v_colour;
}

[technique tech_tail]
pass p0
  vertex = vs_tail
  fragment = fs_tail
  ZEnable = TRUE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA
