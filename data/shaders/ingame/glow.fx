// The smash platforms' glowing symbol. The game gives the glowing material the
// symbol as its self-illumination map, so only that material lights up, and
// sets "smashplat_glow_intensity" (0 dark, 1 full) just before the platform is
// drawn: the symbol's rings warm the surface and shine by themselves.
//
// Included by techniques.fx after scene_techniques.fx.

[common]
#ifndef NERITH_GLOW_INTENSITY
#define NERITH_GLOW_INTENSITY
uniform float smashplat_glow_intensity;
#endif

[fragment glow_fs_platform]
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
  float glow = clamp(m.selfIllum * smashplat_glow_intensity, 0.0, 1.0);
  oColor0 = vec4(mix(m.albedo.rgb, vec3(1.0, 0.85, 0.45), glow), m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(glow, 1.0, 0.0, 1.0);
}

[technique tech_gbuffer_glowmask_change_by_material]
pass p0
  vertex = sc_vs_scene
  fragment = glow_fs_platform
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
