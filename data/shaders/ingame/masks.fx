// The masks' glow. The game sets "smashplat_glow_intensity" (0 dark, 1 full)
// and the glow map "texture_diffuse_2" (masks_e: the eyes) just before a mask
// is drawn: where the glow map is bright the mask takes its colour and shines
// by itself, as strongly as the intensity says.
//
// Included by techniques.fx after invisibility.fx (which declares texture_diffuse_2).

[common]
#ifndef NERITH_GLOW_INTENSITY
#define NERITH_GLOW_INTENSITY
uniform float smashplat_glow_intensity;
#endif

[fragment mask_fs_glow]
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
  vec3 lit = texture(texture_diffuse_2, v_uv).rgb;
  float glow = clamp(smashplat_glow_intensity, 0.0, 1.0) * max(lit.r, max(lit.g, lit.b));
  oColor0 = vec4(mix(m.albedo.rgb, lit, glow), m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(m.selfIllum, glow), 1.0, 0.0, 1.0);
}

[technique tech_gbuffer_glowmask_change]
pass p0
  vertex = sc_vs_scene
  fragment = mask_fs_glow
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1
