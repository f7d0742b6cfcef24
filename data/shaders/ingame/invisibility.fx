// Po's invisibility and the hidden platforms her reveal shows. Both receive
// a fade from the game: "entity_invisible_is_fade_in" true means the thing is
// going out of sight, starting at "entity_invisible_start_time"; false means
// it is coming back, fully seen at "entity_invisible_end_time" (at once when
// the two times are equal). Times are "game_time" seconds.
//
// Included by techniques.fx after skinning.fx, whose vertex stage po's skin uses.

[common]
uniform bool entity_invisible_is_fade_in;
uniform float entity_invisible_start_time;
uniform float entity_invisible_end_time;
uniform sampler2D texture_noise;
uniform sampler2D texture_diffuse_life;
uniform sampler2D texture_specular_life;
uniform sampler2D texture_normalmap_2;
#ifndef NERITH_TEXTURE_DIFFUSE_2
#define NERITH_TEXTURE_DIFFUSE_2
uniform sampler2D texture_diffuse_2;  // also the post passes' noise map
#endif

// How much of the thing is seen (1 fully, 0 not at all) when going out of
// sight takes fadeOut seconds.
float inv_sight(float fadeOut) {
  float since = game_time - entity_invisible_start_time;
  if (entity_invisible_is_fade_in) return 1.0 - clamp(since / fadeOut, 0.0, 1.0);
  float span = entity_invisible_end_time - entity_invisible_start_time;
  return span > 0.0 ? clamp(since / span, 0.0, 1.0) : 1.0;
}

// Po while invisible: her skin thins to a shimmer that the noise breaks up,
// so the player still finds her while the enemies do not.
[fragment inv_fs_po_skin]
layout(early_fragment_tests) in;  // no discard here: see "Early tests" at the top of deferred_lighting.fx
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  ScSurface m = SC_MATERIAL();
  float shimmer = texture(texture_noise, v_uv * 2.0 + vec2(game_time * 0.15, game_time * 0.05)).r;
  float a = mix(0.2 + 0.25 * shimmer, 1.0, inv_sight(0.3));
  vec3 tint = mix(m.albedo.rgb, vec3(0.25, 0.55, 1.0), 0.5);
  oColor0 = vec4(tint * a, m.specMask * a);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(m.selfIllum, 0.4 * shimmer) * a, 1.0, 0.0, a);
}

// A hidden platform: ice over the platform's own colours, with a faint glow,
// seen as much as inv_sight says (half a second to go out of sight).
[fragment inv_fs_platform]
layout(early_fragment_tests) in;  // no discard here: see "Early tests" at the top of deferred_lighting.fx
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  ScSurface m = SC_MATERIAL();
  vec3 ripple = texture(texture_normalmap_2, v_uv).rgb;
  if (sc_has(ripple)) m.normal = sc_perturb(m.normal, dFdx(v_world), dFdy(v_world), dFdx(v_uv), dFdy(v_uv), ripple);
  vec3 ice = mix(m.albedo.rgb, texture(texture_diffuse_2, v_uv).rgb, 0.6);
  float a = clamp(inv_sight(0.5), 0.0, 1.0);
  oColor0 = vec4(ice * a, m.specMask * a);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(m.selfIllum, 0.3) * a, 1.0, 0.0, a);
}

// Po while invisible: drawn over what is behind her without hiding it from
// later layers (no depth writes).
[technique tech_deferred_gbuffer_po_skin_nozwrite]
pass p0
  vertex = sk_vs_scene
  fragment = inv_fs_po_skin
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// The hidden platforms (the name is spelled as the builders give it).
[technique tech_deferred_gbuffer_invisibile]
pass p0
  vertex = sc_vs_scene
  fragment = inv_fs_platform
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
