// The characters' looks beyond their maps, and the clouds.
//
// Life symbols: "texture_diffuse_life" holds the symbols drawn on a character's
// body (rgb their glow colour, black where there is none; a = the share of the
// life a symbol stands for, so symbol k of n has a = k / n). "player_life_vars"
// = (phase, glow, symbol alpha, second glow) from the player's life effect:
// phase 0 idle (the symbols up to the alpha glow), 1 reload (those glow, the
// others glow with the second glow), 2 a hit's flare (all glow), 3 its settling
// (the lit ones at the second glow, the lost ones fading with the glow).
// "appearence_time" runs from 0 to 1 in half a second after a character change:
// the new character comes in with a flash.
//
// The dark double ("the other"): nearly black with a rim lit from the side that
// faces the player ("the_other_fake_normal"); while "the_other_fade" is below 1
// it forms out of the mask "texture_diffuse_2", the darkest texels first.
//
// Included by techniques.fx after invisibility.fx (texture_diffuse_life,
// texture_diffuse_2) and skinning.fx (sk_vs_scene).

[common]
uniform vec4 player_life_vars;
uniform float appearence_time;
uniform vec3 the_other_fake_normal;
uniform float the_other_fade;

// How much a symbol texel glows now (0 where there is no symbol).
float lk_symbolGlow(vec4 sym) {
  if (!sc_has(sym.rgb)) return 0.0;
  float phase = player_life_vars.x, glow = player_life_vars.y, alpha = player_life_vars.z;
  float second = player_life_vars.w;
  bool lit = sym.a <= alpha + 0.002;
  if (phase < 0.5) return lit ? glow : 0.0;
  if (phase < 1.5) return lit ? glow : second;
  if (phase < 2.5) return glow;
  return lit ? second : glow;
}

[fragment lk_fs_player_skin]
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
  vec4 sym = texture(texture_diffuse_life, v_uv);
  float e = clamp(lk_symbolGlow(sym), 0.0, 1.0);
  vec3 albedo = mix(m.albedo.rgb, sym.rgb, e);
  float flash = 1.0 - clamp(appearence_time, 0.0, 1.0);
  albedo = mix(albedo, vec3(1.0), flash * 0.6);
  oColor0 = vec4(albedo, m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(max(m.selfIllum, e), flash), 1.0, 0.0, 1.0);
}

[fragment lk_fs_the_other]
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
  float mask = texture(texture_diffuse_2, v_uv).r;
  float fade = clamp(the_other_fade, 0.0, 1.0);
  if (fade < 1.0 && mask > fade) discard;
  float facing = length(the_other_fake_normal) > 0.0 ? max(dot(m.normal, the_other_fake_normal), 0.0) : 0.0;
  float rim = pow(1.0 - abs(dot(m.normal, vec3(0.0, 1.0, 0.0))), 2.0) * facing;
  // The forming edge burns.
  float edge = fade < 1.0 ? 1.0 - clamp((fade - mask) * 10.0, 0.0, 1.0) : 0.0;
  vec3 colour = mix(m.albedo.rgb * 0.08, vec3(0.45, 0.2, 0.8), rim);
  colour = mix(colour, vec3(1.0, 0.6, 0.2), edge);
  oColor0 = vec4(colour, 0.0);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(rim * 0.6, edge), 1.0, 0.0, 1.0);
}

// Clouds: soft bands drifting over the plane, thinner towards its edges.
[fragment lk_fs_nubes]
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  vec2 p = v_world.xz * 0.08 + vec2(game_time * 0.02, game_time * 0.01);
  float c = 0.5 + 0.25 * sin(p.x * 1.7 + sin(p.y * 1.3)) + 0.25 * sin(p.y * 2.3 + sin(p.x * 0.9) * 1.5);
  float a = smoothstep(0.45, 0.9, c) * 0.8;
  if (a < 0.01) discard;
  vec3 colour = vec3(0.95, 0.96, 1.0);
  oColor0 = vec4(colour * a, 0.0);
  oColor1 = vec4(0.5, 0.0, 0.5, 1.0);  // lit from below, it faces down
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.8 * a, 0.0, 0.0, a);
}

// The reflection figures, drawn into the mirrors' cube maps only. A mirror sees
// the side of the figure that faces it, which the level's lights seldom reach:
// the wall mirror stands with its back to the sun and beyond the lamps, so that
// side took the ambient light alone (a quarter of its colour at dusk) and showed
// as a near-black silhouette against the lit scene behind it. The figure is lit
// as well from where the mirror captures it (camera_pos, the cube camera's eye),
// through the self-illumination that the ambient pass adds: the side facing the
// glass reads as a shaded figure, still darker than the sunlit side.
[fragment lk_fs_reflected_figure]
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
  vec3 toGlass = camera_pos - v_world;
  float facing = max(dot(m.normal, toGlass * inversesqrt(max(dot(toGlass, toGlass), 1e-8))), 0.0);
  oColor0 = vec4(m.albedo.rgb, m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(m.selfIllum, 0.25 + 0.45 * facing), 1.0, 0.0, 1.0);
}

[technique tech_deferred_gbuffer_po_skin_reflected]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_reflected_figure
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_player_skin_reflected]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_reflected_figure
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_the_other_skin]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_the_other
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// While it forms: what is behind shows through its gaps, so it leaves the depth alone.
[technique tech_deferred_gbuffer_the_other_skin_no_zwrite]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_the_other
  ZWriteEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_nubes]
pass p0
  vertex = sc_vs_scene
  fragment = lk_fs_nubes
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
