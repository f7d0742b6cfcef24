// The HDR stage: shadow and ambient-occlusion composition, the pre-forward pass
// (shadows, occlusion and fog laid over the lit frame, before the particles are drawn
// into it), depth of field, bright pass and layered bloom, luminance measurement and
// adaptation, god rays and the final pass (film tone mapping through the "FilmLut"
// curve, bloom, rays, vignetting).
//
// Included after postprocess.fx: its quad vertex stage (v_uv from the top-left), the
// G-buffer depth helpers and the blur uniforms ("texture_hdr_color", "sample_offsets",
// "sample_weights", "blur_kernel_size") are used here as they are.

[common]
uniform mat4 inv_view;
uniform mat4 proj;
uniform vec3 light_pos;

uniform sampler2D texture_ssao;
uniform sampler2D texture_ssao_noise;
uniform vec3 kernel_ssao[36];
uniform float kernel_ssao_w[36];
uniform float ssao_radius;
uniform float ssao_power;
uniform float noisewh;
uniform float kernelSize;

uniform sampler2D texture_shadow_scene;
uniform float min_shadow_intensity;
uniform float min_dyn_shadow_intensity;
uniform float min_ao_intensity;
uniform float min_character_self_shadow_intensity;
uniform float shadow_contrast_reference;
uniform float shadow_contrast_power;
uniform vec3 shadow_color;

uniform sampler2D texture_blured;
uniform float dof_minDistance;
uniform float dof_maxDistance;
uniform float dof_exponencialFactor;
uniform float dofFactor;

uniform sampler2D texture_hdr_color_2;
uniform float bloom_scale;
uniform vec2 upscale_offset;
uniform vec2 bloom_merge_weights;

uniform sampler2D texture_luminance;
uniform sampler2D texture_tone_map;
uniform sampler2D texture_lut;
uniform sampler2D texture_bloom;
uniform float g_middleGray;
uniform float g_bloomFactor;
uniform float g_deltaTime;
uniform float bright_pass_offset;
uniform float bright_pass_threshold;
uniform float ld;
uniform float linReference;
uniform float logReference;
uniform float logGamma;
uniform float scaleLum;
uniform float minLuminance;
uniform float maxLuminance;
uniform float godrays_pow;
uniform vec3 vigneting_color;
uniform float vigneting_strenght;

uniform sampler2D texture_scene;
uniform sampler2D texture_godrays_mask;
uniform sampler2D texture_generated_godrays;
uniform vec3 light_pos_view_space;
uniform float density;
uniform float weight;
uniform float decay;
uniform float exposure;
uniform vec3 god_rays_light_color;
uniform float debug_sun;
uniform float god_ray_factor;

// Rate (per second) at which the adapted luminance closes the gap to the measured one:
// after t seconds the gap is exp(-t) of what it was.
const float kAdaptationRate = 1.0;
// Film density per code value of the log encoding (the Cineon convention: 0.002 a step).
const float kDensityPerCode = 0.002;

float hdr_luminance(vec3 c) { return dot(c, vec3(0.2125, 0.7154, 0.0721)); }

// Linear exposure to the 0..1 position on the film curve: a log encoding around
// linReference (written at code logReference of 1023), logGamma steps of density per decade.
vec3 hdr_filmCode(vec3 x) {
  vec3 code = logReference + log(max(x, vec3(ld)) / linReference) / log(10.0) * (logGamma / kDensityPerCode);
  return clamp(code / 1023.0, 0.0, 1.0);
}

// The depth of field's blurred copy at uv: its quarter-size picture, filtered up (the blur
// spans several of its texels, so one filtered tap is as smooth as a box of them).
vec4 hdr_blurredAt(vec2 uv) { return texture(texture_blured, uv); }

// The blurred copy's share at a depth fraction: none before dof_minDistance (world units from
// the eye), all from dof_maxDistance, faster at first for a larger exponencialFactor.
float hdr_dofShare(float depth) {
  float dist = min(depth, 1.0) * camera_zfar;
  float t = clamp((dist - dof_minDistance) / max(dof_maxDistance - dof_minDistance, 1e-3), 0.0, 1.0);
  float e = max(dof_exponencialFactor, 1e-3);
  float k = (1.0 - exp(-e * t)) / (1.0 - exp(-e));
  return clamp(k * dofFactor, 0.0, 1.0);
}

// The picture at uv with the depth of field laid over it.
vec4 hdr_focused(vec4 c, vec2 uv) {
  float share = hdr_dofShare(pp_depthAt(uv));
  return share > 0.0 ? mix(c, hdr_blurredAt(uv), share) : c;
}

// The shadow scene keeps its texel's depth fraction in b and a, 16 bits (1 and beyond: nothing
// drawn), so the pre-forward pass finds it in the texel it reads anyway instead of a second
// read of the full-size G-buffer per texel. The blur of the scene keeps b and a as they are.
vec2 hdr_packDepth16(float d) {
  float q = d >= 1.0 ? 65535.0 : min(round(max(d, 0.0) * 65535.0), 65534.0);
  float hi = floor(q / 256.0);
  return vec2(hi, q - hi * 256.0) / 255.0;
}
float hdr_unpackDepth16(vec2 ba) { return (round(ba.x * 255.0) * 256.0 + round(ba.y * 255.0)) / 65535.0; }

// The smaller shadow picture at a screen pixel of the given depth: the four texels around it,
// weighted as bilinear filtering would and again by how close their depth lies to the pixel's,
// so neither shadow nor occlusion bleeds over a depth edge. r: the sun's visibility, g: occlusion.
vec2 hdr_shadowSceneAt(vec2 uv, float depth) {
  vec2 size = vec2(textureSize(texture_shadow_scene, 0));
  vec2 f = uv * size - 0.5;
  vec2 base = floor(f);
  vec2 t = f - base;
  ivec2 last = ivec2(size) - 1;
  vec2 sum = vec2(0.0);
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    ivec2 o = ivec2(i & 1, i >> 1);
    ivec2 p = clamp(ivec2(base) + o, ivec2(0), last);
    vec2 b = mix(1.0 - t, t, vec2(o));
    vec4 texel = texelFetch(texture_shadow_scene, p, 0);
    float d = hdr_unpackDepth16(texel.ba);
    // Within a few percent of the pixel's depth a texel counts fully; beyond, it fades out.
    float near = clamp(2.0 - abs(d - depth) / (0.02 * depth + 1e-4), 0.0, 1.0);
    float w = b.x * b.y * (near + 1e-3);
    sum += w * texel.rg;
    total += w;
  }
  return sum / total;
}

// The lit colour of a pixel under its soft shadow tint and occlusion, then the fog. The light
// pass already darkened the sun's share in shadow; this tints shadows towards shadow_color,
// sharpened around shadow_contrast_reference, and lays the occlusion over all. The sky
// (nothing drawn) stays as it is.
vec3 hdr_preForward(vec3 rgb, vec2 uv, float depth) {
  if (depth >= 1.0) return rgb;
  vec2 sh = hdr_shadowSceneAt(uv, depth);
  float ref = clamp(shadow_contrast_reference, 0.0, 0.99);
  float vis = pow(clamp((sh.r - ref) / (1.0 - ref), 0.0, 1.0), max(shadow_contrast_power, 0.01));
  vis = max(vis, min_shadow_intensity);
  float ao = max(sh.g, min_ao_intensity);
  return pp_applyFog(rgb * mix(shadow_color, vec3(1.0), vis) * ao, pp_worldPos(uv, depth));
}

[sampler texture_ssao]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_ssao_noise]
AddressU = WRAP
AddressV = WRAP
MinFilter = POINT
MagFilter = POINT

[sampler texture_shadow_scene]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_blured]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_hdr_color_2]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_luminance]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = POINT
MagFilter = POINT

[sampler texture_tone_map]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = POINT
MagFilter = POINT

[sampler texture_lut]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_bloom]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_scene]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_godrays_mask]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_generated_godrays]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

// ---- ambient occlusion: a hemisphere of kernel vectors around the G-buffer normal,
// turned per pixel by the tiled noise; a sample hidden behind the stored depth occludes.
[fragment hdr_fs_generate_ssao]
in vec2 v_uv;
void main() {
  float depth = pp_depthAt(v_uv);
  if (depth >= 1.0) {
    oColor0 = vec4(1.0);
    return;
  }
  vec3 p = pp_worldPos(v_uv, depth);
  ivec2 gsize = textureSize(texture_normal_gbuffer, 0);
  ivec2 px = clamp(ivec2(v_uv * vec2(gsize)), ivec2(0), gsize - 1);
  vec3 n = normalize(texelFetch(texture_normal_gbuffer, px, 0).xyz * 2.0 - 1.0);
  vec2 noiseUv = gl_FragCoord.xy / max(noisewh, 1.0);
  vec3 rvec = vec3(texture(texture_ssao_noise, noiseUv).rg * 2.0 - 1.0, 0.0);
  // A noise vector along the normal gives no tangent: fall back to any perpendicular.
  vec3 t = rvec - n * dot(rvec, n);
  if (dot(t, t) < 1e-4) t = abs(n.x) < 0.9 ? cross(n, vec3(1.0, 0.0, 0.0)) : cross(n, vec3(0.0, 1.0, 0.0));
  t = normalize(t);
  mat3 tbn = mat3(t, cross(n, t), n);
  float pDepth = depth * camera_zfar;
  int count = int(kernelSize);
  // A kernel read from a file keeps zero weights: then every sample counts the same.
  float weightSum = 0.0;
  for (int i = 0; i < 36; ++i) {
    if (i >= count) break;
    weightSum += kernel_ssao_w[i];
  }
  bool equal = weightSum <= 1e-6;
  float occluded = 0.0, total = 0.0;
  for (int i = 0; i < 36; ++i) {
    if (i >= count) break;
    vec3 s = p + (tbn * kernel_ssao[i]) * ssao_radius;
    vec3 sp = pp_project(s);
    if (sp.z < 0.0) continue;
    float sDepth = -(vec4(s, 1.0) * view).z;
    float stored = min(pp_depthAt(sp.xy), 1.0) * camera_zfar;
    float w = equal ? 1.0 : kernel_ssao_w[i];
    // Only occluders within the radius count, so a wall far behind an edge does not.
    float range = smoothstep(0.0, 1.0, ssao_radius / max(abs(pDepth - stored), 1e-4));
    occluded += w * step(stored, sDepth - 0.02 * ssao_radius) * range;
    total += w;
  }
  float ao = total > 0.0 ? 1.0 - occluded / total : 1.0;
  oColor0 = vec4(vec3(pow(clamp(ao, 0.0, 1.0), max(ssao_power, 0.0))), 1.0);
}

[technique tech_generate_ssao]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_generate_ssao
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- shadow scene: r = the sun's visibility from the shadow atlas, g = ambient occlusion,
// b and a = the texel's depth fraction (hdr_packDepth16); r and g blurred afterwards with
// depth-aware taps. Drawn smaller than the G-buffer: each texel reads the G-buffer texel
// pp_depthAt reads at its centre.
[fragment hdr_fs_generate_shadow_scene]
in vec2 v_uv;
void main() {
  ivec2 gsize = textureSize(texture_normal_gbuffer, 0);
  ivec2 px = clamp(ivec2(v_uv * vec2(gsize)), ivec2(0), gsize - 1);
  DlSurface s = dl_readSurface(px);
  vec2 depth = hdr_packDepth16(s.depth);
  if (!s.drawn) {
    oColor0 = vec4(1.0, 1.0, depth);
    return;
  }
  float ao = texture(texture_ssao, v_uv).r;
  oColor0 = vec4(dl_shadow(s), ao, depth);
}

[technique tech_generate_shadow_scene]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_generate_shadow_scene
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- pre-forward: the lit frame under its soft shadow tint and occlusion, then the fog
// (hdr_preForward), into the stage's working copy; the particles and trails are drawn over
// it afterwards and take none of it.
[fragment hdr_fs_pre_forward]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  oColor0 = vec4(hdr_preForward(c.rgb, v_uv, pp_depthAt(v_uv)), c.a);
}

[technique tech_pre_forward_filter_final_pass]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_pre_forward
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- depth of field: the picture blends into its blurred copy from dof_minDistance to
// dof_maxDistance (world units from the eye). tech_DOF writes the blend into another target;
// the HDR stage lays the blurred copy over its picture in place (tech_dof_blend_over), and
// what is in focus is not drawn at all.
[fragment hdr_fs_dof]
in vec2 v_uv;
void main() {
  oColor0 = hdr_focused(texture(texture_diffuse, v_uv), v_uv);
}

[technique tech_DOF]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_dof
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[fragment hdr_fs_dof_blend_over]
in vec2 v_uv;
void main() {
  float share = hdr_dofShare(pp_depthAt(v_uv));
  if (share <= 0.0) discard;
  oColor0 = vec4(hdr_blurredAt(v_uv).rgb, share);
}

[technique tech_dof_blend_over]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_dof_blend_over
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

// The blur of the depth of field: the Gaussian taps.
[technique tech_dof_generate]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_gaussian_blur
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- bright pass: the 4x4 average exposed by last frame's adaptation, what lies above the
// threshold, compressed by the offset into 0..1
[fragment hdr_fs_bright_pass]
in vec2 v_uv;
void main() {
  vec3 avg = pp_box4x4(texture_hdr_color, v_uv).rgb;
  float adapted = texture(texture_luminance, vec2(0.5)).r;
  vec3 exposed = avg * g_middleGray / (adapted + 0.001);
  vec3 bright = max(exposed - bright_pass_threshold, 0.0);
  oColor0 = vec4(bright / (bright_pass_offset + bright), 1.0);
}

[technique tech_BrightPassFilter]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_bright_pass
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- bloom: scale passes average bloom_scale taps along one axis; the merge adds a
// smaller layer (filtered up) to a larger one
[fragment hdr_fs_scale2x]
in vec2 v_uv;
void main() {
  int taps = clamp(int(bloom_scale), 1, 16);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) {
    if (i >= taps) break;
    sum += texture(texture_hdr_color, v_uv + sample_offsets[i]);
  }
  oColor0 = sum / float(taps);
}

[technique tech_scale2x]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_scale2x
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[fragment hdr_fs_merge_bloom_layer]
in vec2 v_uv;
void main() {
  // upscale_offset (half a texel of the smaller layer) lined the layers up under Direct3D's
  // pixel centres; GL's filtered fetch at the same coordinate already does, so it is not read.
  vec4 smaller = texture(texture_hdr_color, v_uv);
  vec4 larger = texture(texture_hdr_color_2, v_uv);
  oColor0 = clamp(smaller * bloom_merge_weights.x + larger * bloom_merge_weights.y, 0.0, 1.0);
}

[technique tech_merge_bloom_layer]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_merge_bloom_layer
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- luminance: log-average over 3x3 taps into 64x64, 4x4 averages down to 4x4, and the
// last 4x4 back out of the log into the 1x1 geometric mean
[fragment hdr_fs_sample_avg_lum]
in vec2 v_uv;
void main() {
  // Nine of the sixteen offsets are filled; the bound keeps the array's shape for the effect.
  int taps = blur_kernel_size < -1000 ? 16 : 9;
  float sum = 0.0;
  for (int i = 0; i < taps; ++i)
    sum += log(hdr_luminance(texture(texture_diffuse, v_uv + sample_offsets[i]).rgb) + 0.0001);
  oColor0 = vec4(vec3(sum / float(taps)), 1.0);
}

[fragment hdr_fs_resample_avg_lum]
in vec2 v_uv;
void main() {
  float sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += texture(texture_diffuse, v_uv + sample_offsets[i]).r;
  oColor0 = vec4(vec3(sum * 0.0625), 1.0);
}

[fragment hdr_fs_resample_avg_lum_exp]
in vec2 v_uv;
void main() {
  float sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += texture(texture_diffuse, v_uv + sample_offsets[i]).r;
  oColor0 = vec4(vec3(exp(sum * 0.0625)), 1.0);
}

[technique techSampleAvgLum]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_sample_avg_lum
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[technique tech_ResampleAvgLum]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_resample_avg_lum
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[technique tech_ResampleAvgLumExp]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_resample_avg_lum_exp
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- adaptation: last frame's value moves towards this frame's measurement
[fragment hdr_fs_calculate_adapted_lum]
in vec2 v_uv;
void main() {
  float adapted = texture(texture_luminance, vec2(0.5)).r;
  float measured = texture(texture_tone_map, vec2(0.5)).r;
  float next = adapted + (measured - adapted) * (1.0 - exp(-max(g_deltaTime, 0.0) * kAdaptationRate));
  oColor0 = vec4(vec3(next), 1.0);
}

[technique tech_CalculateAdaptedLum]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_calculate_adapted_lum
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- god rays: the sky seen past the occluders (plus the sun's disc), then marched
// towards the sun's place on the screen
[fragment hdr_fs_godrays_mask]
in vec2 v_uv;
void main() {
  vec3 sun = pp_project(light_pos);
  if (sun.z < 0.0) {
    oColor0 = vec4(0.0);
    return;
  }
  float depth = pp_depthAt(v_uv);
  if (depth < 1.0) {
    oColor0 = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec2 size = vec2(textureSize(texture_scene, 0));
  vec2 d = (v_uv - sun.xy) * vec2(size.x / size.y, 1.0);
  // The disc, and a glow of the sky around it that still reaches the screen when the sun
  // itself lies just beyond its edge.
  float disc = 1.0 - smoothstep(0.03, 0.06, length(d));
  float glow = 0.5 * pow(max(1.0 - length(d) / 0.6, 0.0), 2.0);
  vec3 sky = texture(texture_scene, v_uv).rgb;
  oColor0 = vec4(sky * 0.25 + vec3(disc + glow), 1.0);
}

[technique tech_light_scattering_gen_mask]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_godrays_mask
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[fragment hdr_fs_godrays]
in vec2 v_uv;
void main() {
  vec3 sun = pp_project(light_pos);
  if (sun.z < 0.0) {
    oColor0 = vec4(0.0);
    return;
  }
  const int kSamples = 48;
  vec2 marchStep = (v_uv - sun.xy) * density / float(kSamples);
  vec2 uv = v_uv;
  float illumination = 1.0;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < kSamples; ++i) {
    uv -= marchStep;
    sum += texture(texture_godrays_mask, uv).rgb * illumination * weight;
    illumination *= decay;
  }
  oColor0 = vec4(sum * exposure * god_rays_light_color, 1.0);
}

[technique tech_light_scattering_gen_godrays]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_godrays
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// The rays of this frame's mask laid straight over a picture (the component's own pass).
[fragment hdr_fs_godrays_apply]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_scene, v_uv);
  vec3 rays = texture(texture_generated_godrays, v_uv).rgb;
  vec3 mask = debug_sun > 0.5 ? texture(texture_godrays_mask, v_uv).rgb : vec3(0.0);
  oColor0 = vec4(c.rgb + rays * god_ray_factor + mask, c.a);
}

[technique tech_light_scattering_gen_apply_to_scene]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_godrays_apply
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- final pass: the composed picture exposed by the adapted luminance, the film curve per
// channel, then bloom, god rays and the vignette towards vigneting_color
[fragment hdr_fs_final_scene_pass]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  float adapted = clamp(texture(texture_luminance, vec2(0.5)).r, minLuminance, maxLuminance);
  vec3 exposed = c.rgb * scaleLum * g_middleGray / max(adapted, 1e-4);
  vec3 code = hdr_filmCode(exposed);
  // Texel centres of the 256-entry curve.
  vec3 u = (0.5 + code * 255.0) / 256.0;
  vec3 rgb = vec3(texture(texture_lut, vec2(u.r, 0.5)).r, texture(texture_lut, vec2(u.g, 0.5)).g,
                  texture(texture_lut, vec2(u.b, 0.5)).b);
  rgb += texture(texture_bloom, v_uv).rgb * g_bloomFactor;
  vec3 rays = max(texture(texture_generated_godrays, v_uv).rgb, 0.0);
  rgb += pow(rays, vec3(max(godrays_pow, 0.01))) * god_ray_factor;
  float r = clamp(length(v_uv - 0.5) / 0.70710678, 0.0, 1.0);
  rgb = mix(rgb, vigneting_color, 0.75 * pow(r, max(vigneting_strenght, 0.01)));
  oColor0 = vec4(rgb, 1.0);
}

[technique tech_FinalScenePass]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_final_scene_pass
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// The vignette alone over a picture (the component's own pass).
[fragment hdr_fs_vignetting]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  float r = clamp(length(v_uv - 0.5) / 0.70710678, 0.0, 1.0);
  oColor0 = vec4(mix(c.rgb, vigneting_color, 0.75 * pow(r, max(vigneting_strenght, 0.01))), c.a);
}

[technique tech_vignetting]
pass p0
  vertex = pp_vs_quad
  fragment = hdr_fs_vignetting
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE
