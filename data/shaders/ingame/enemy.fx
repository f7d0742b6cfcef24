// The guardian's skin. A dormant guardian is stone: the material's own maps
// (gordi_d, gordi_n, gordi_s). "enemy_enemy_mode_factor" runs from 0 (stone)
// to 1 (alive): the living map "texture_diffuse_2" (gordi_vivo_d) comes over
// the stone and the self-illumination map (gordi_vivo_e) glows; while it rises
// ("enemy_mode" 1) a surge of glow passes through the body, so a waking
// guardian flares up. At its death the "entity_invisible_*" window opens
// ("entity_invisible_is_fade_in" true from "entity_invisible_start_time") and
// the body crumbles away grain by grain with glowing edges within 1.8 s,
// before the game stops drawing it at 1.9 s. Times are "game_time" seconds.
//
// Included by techniques.fx after skinning.fx (the vertex stage) and
// invisibility.fx (the window's uniforms and inv_sight).

[common]
uniform float enemy_enemy_mode_factor;
uniform int enemy_mode;

// A fixed random value per cell of space, 0..1.
float en_grain(vec3 p) {
  vec3 cell = floor(p * 30.0);
  return fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}

[fragment en_fs_skin]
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
  float life = clamp(enemy_enemy_mode_factor, 0.0, 1.0);
  vec3 albedo = mix(m.albedo.rgb, texture(texture_diffuse_2, v_uv).rgb, life);
  float glow = m.selfIllum * life;
  if (enemy_mode == 1) glow += 2.4 * life * (1.0 - life);

  // Crumbling: grains above what is still seen are gone, those just below it burn.
  float seen = inv_sight(1.8);
  float grain = en_grain(v_world);
  if (grain > seen) discard;
  if (seen < 1.0 && grain > seen - 0.15) {
    albedo = vec3(1.0, 0.45, 0.1);
    glow = 1.0;
  }
  oColor0 = vec4(albedo, m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(clamp(glow, 0.0, 1.0), 1.0, 0.0, 1.0);
}

// The guardians (the enemy builders give this name).
[technique tech_deferred_gbuffer_skin_enemy]
pass p0
  vertex = sk_vs_scene
  fragment = en_fs_skin
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
