// Post-processing passes: fog, fades and the cinematic look, radial blur and the
// displacement ring, the blur toolbox (Gaussian, bilateral, 2x2 and 4x4 down-sampling)
// and the anti-aliasing passes (the three SMAA passes and FXAA).
//
// Every pass here draws a full-target quad (game/postprocess/EffectHandle.h) and reads
// its inputs with pp_uv(): texture coordinates from the top-left, as the targets
// are stored. Pixel positions from gl_FragCoord count rows from the top as well.
// Included at the end of techniques.fx, so the frame uniforms, "texture_diffuse"
// and the G-buffer samplers are declared before this file.

[common]
uniform float fog_intensity;
uniform float fog_intensity_y;
uniform float start_fog_ypos;
uniform vec3 fog_color_h;
uniform vec3 fog_color_y;

uniform vec4 fade_color;
uniform float black_power;

uniform sampler2D texture_radial_diffuse;
uniform float rblur_maxTime;
uniform float rblur_intensity;
uniform float rblur_strength;
uniform float rblur_start_time;
uniform vec3 rblur_position;
uniform float rad_blur_fade;

#ifndef NERITH_TEXTURE_DIFFUSE_2
#define NERITH_TEXTURE_DIFFUSE_2
uniform sampler2D texture_diffuse_2;
#endif
uniform vec4 dmap_position;
uniform float radius;

uniform sampler2D texture_hdr_color;
uniform vec2 sample_offsets[16];
uniform float sample_weights[16];
uniform int blur_kernel_size;
uniform float closenessScale;
uniform float objectTypeFactor;

uniform float threshld;
uniform float maxSearchSteps;
uniform float maxSearchStepsDiag;
uniform float cornerRounding;
uniform sampler2D colorTex2D;
uniform sampler2D edgesTex2D;
uniform sampler2D areaTex2D;
uniform sampler2D searchTex2D;
uniform sampler2D blendTex2D;

// The G-buffer's depth layout (see deferred_lighting.fx): linear view depth / camera_zfar
// over four 8-bit channels; 1 and above means nothing was drawn there.
float pp_unpackDepth(vec4 enc) { return dot(enc, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }

// Depth fraction of the G-buffer in use under a top-left texture coordinate.
float pp_depthAt(vec2 uv) {
  ivec2 size = textureSize(texture_world_pos_gbuffer, 0);
  ivec2 px = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
  return pp_unpackDepth(texelFetch(texture_world_pos_gbuffer, px, 0));
}

// World position of the G-buffer texel under uv (the camera's view and ray constants).
vec3 pp_worldPos(vec2 uv, float depth) {
  vec3 rayView = vec3((uv.x * 2.0 - 1.0) * ray_dir_ctes.x, (1.0 - uv.y * 2.0) * ray_dir_ctes.y, -1.0);
  vec3 pView = rayView * (depth * camera_zfar);
  mat3 r = mat3(view);
  vec3 t = vec3(view[0][3], view[1][3], view[2][3]);
  return (pView - t) * transpose(r);
}

// Screen position (top-left texture coordinates) of a world point; z < 0 when behind the camera.
vec3 pp_project(vec3 worldPos) {
  vec4 c = vec4(worldPos, 1.0) * view_proj;
  if (c.w <= 1e-5) return vec3(0.5, 0.5, -1.0);
  vec2 ndc = c.xy / c.w;
  return vec3(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5, 1.0);
}

float pp_luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// The scene fog over a colour seen at a world position: distance fog towards fog_color_h,
// then height fog towards fog_color_y below start_fog_ypos (one unit to full strength).
// Any stage may call it once the fog parameters are set (Fog::setShaderParams).
vec3 pp_applyFog(vec3 rgb, vec3 worldPos) {
  float dist = length(worldPos - camera_pos);
  float f = 1.0 - exp(-max(fog_intensity, 0.0) * dist);
  float below = clamp(start_fog_ypos - worldPos.y, 0.0, 1.0);
  float fy = (1.0 - exp(-max(fog_intensity_y, 0.0) * dist)) * below;
  return mix(mix(rgb, fog_color_h, f), fog_color_y, fy);
}

// The sixteen offsets form a grid one texel apart: the filtered fetch halfway between the
// diagonal corners of each 2x2 quarter averages its four taps, so four fetches do.
vec4 pp_box4x4(sampler2D tex, vec2 uv) {
  vec4 sum = vec4(0.0);
  for (int q = 0; q < 4; ++q) {
    int first = (q / 2) * 8 + (q % 2) * 2;
    sum += texture(tex, uv + 0.5 * (sample_offsets[first] + sample_offsets[first + 5]));
  }
  return sum * 0.25;
}

[sampler texture_radial_diffuse]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_diffuse_2]
AddressU = WRAP
AddressV = WRAP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_hdr_color]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler colorTex2D]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler edgesTex2D]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler areaTex2D]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = LINEAR
MagFilter = LINEAR

[sampler searchTex2D]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = POINT
MagFilter = POINT

[sampler blendTex2D]
AddressU = CLAMP
AddressV = CLAMP
MinFilter = POINT
MagFilter = POINT

[vertex pp_vs_quad]
layout(location = POSITION0) in vec3 in_pos;
layout(location = TEXCOORD0) in vec2 in_uv;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_pos, 1.0);
  // The quads put v = 0 at the bottom; targets keep their first row at the top.
  v_uv = vec2(in_uv.x, 1.0 - in_uv.y);
}

// ---- fog: distance fog over the whole picture, height fog below start_fog_ypos
[fragment pp_fs_fog]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  float depth = pp_depthAt(v_uv);
  if (depth >= 1.0) {
    oColor0 = c;  // sky: the skybox carries its own haze
    return;
  }
  oColor0 = vec4(pp_applyFog(c.rgb, pp_worldPos(v_uv, depth)), c.a);
}

[technique tech_fog]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_fog
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- colour fades: the picture under a colour of opacity fade_color.a
[fragment pp_fs_color_fadein]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  oColor0 = vec4(mix(c.rgb, fade_color.rgb, clamp(fade_color.a, 0.0, 1.0)), c.a);
}

[technique tech_color_fadein]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_color_fadein
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- the cinematic look: bars closing in, colours drained, corners darkened, all by black_power
[fragment pp_fs_cinematic_intro]
in vec2 v_uv;
void main() {
  float k = clamp(black_power, 0.0, 1.0);
  vec4 c = texture(texture_diffuse, v_uv);
  vec3 grey = vec3(pp_luma(c.rgb));
  vec3 rgb = mix(c.rgb, grey * vec3(1.05, 0.98, 0.88), 0.6 * k);
  vec2 d = v_uv - 0.5;
  rgb *= 1.0 - k * 0.7 * smoothstep(0.2, 0.75, length(d));
  float bar = 0.12 * k;
  if (v_uv.y < bar || v_uv.y > 1.0 - bar) rgb = vec3(0.0);
  oColor0 = vec4(rgb, c.a);
}

[technique tech_cinematic_intro]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_cinematic_intro
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- radial blur: the picture smeared outward from the player's place on screen
[fragment pp_fs_radial_blur]
in vec2 v_uv;
void main() {
  vec3 centre = pp_project(rblur_position);
  vec4 c = texture(texture_radial_diffuse, v_uv);
  float k = clamp(rad_blur_fade, 0.0, 1.0);
  if (centre.z < 0.0 || k <= 0.0) {
    oColor0 = c;
    return;
  }
  vec2 toCentre = centre.xy - v_uv;
  float spread = 0.12 * rblur_strength * k;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 12; ++i) sum += texture(texture_radial_diffuse, v_uv + toCentre * spread * (float(i) / 11.0));
  oColor0 = mix(c, sum / 12.0, clamp(rblur_intensity * k, 0.0, 1.0));
}

[technique tech_radial_blur]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_radial_blur
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- displacement: a ring of radius `radius` (screen heights) around the point pushes the picture outward
[fragment pp_fs_displacement_map]
in vec2 v_uv;
void main() {
  vec3 centre = pp_project(dmap_position.xyz);
  if (centre.z < 0.0 || dmap_position.w == 0.0) {
    oColor0 = texture(texture_diffuse, v_uv);
    return;
  }
  vec2 size = vec2(textureSize(texture_diffuse, 0));
  vec2 aspect = vec2(size.x / size.y, 1.0);
  vec2 d = (v_uv - centre.xy) * aspect;
  float dist = length(d);
  float width = 0.08;
  float ring = 1.0 - smoothstep(0.0, width, abs(dist - radius));
  vec2 dir = dist > 1e-4 ? d / dist : vec2(0.0);
  float noise = texture(texture_diffuse_2, v_uv * 3.0).r;
  vec2 offset = dir / aspect * ring * dmap_position.w * (0.5 + noise) * 0.03;
  oColor0 = texture(texture_diffuse, v_uv - offset);
}

[technique tech_displacement_map]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_displacement_map
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- blurs: taps and weights from the processor (game/postprocess/RenderTextureUtils.cpp)
[fragment pp_fs_gaussian_blur]
in vec2 v_uv;
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) {
    if (i >= blur_kernel_size) break;
    sum += sample_weights[i] * texture(texture_hdr_color, v_uv + sample_offsets[i]);
  }
  oColor0 = sum;
}

// Taps whose depth differs from the centre's lose weight (closenessScale per unit of
// depth fraction), and so do taps on the other side of a drawn/empty boundary
// (objectTypeFactor), so edges between objects stay sharp. Only r and g are blurred: b and a
// are the first tap's, the texel under the pixel when the kernel has no texel offset (the
// shadow scene keeps its depth there).
[fragment pp_fs_bilateral_blur]
in vec2 v_uv;
void main() {
  vec2 kept = vec2(0.0);
  float centreDepth = pp_depthAt(v_uv);
  bool centreDrawn = centreDepth < 1.0;
  vec4 sum = vec4(0.0);
  float total = 0.0, nominal = 0.0;
  for (int i = 0; i < 16; ++i) {
    if (i >= blur_kernel_size) break;
    vec2 uv = v_uv + sample_offsets[i];
    float d = pp_depthAt(uv);
    float w = sample_weights[i] * exp(-closenessScale * abs(min(d, 1.0) - min(centreDepth, 1.0)));
    if ((d < 1.0) != centreDrawn) w *= clamp(1.0 - objectTypeFactor, 0.0, 1.0);
    vec4 tap = texture(texture_hdr_color, uv);
    if (i == 0) kept = tap.ba;
    sum += w * tap;
    total += w;
    nominal += sample_weights[i];
  }
  // Normalised to the kernel's own sum, so the multiplier still scales the result.
  vec2 blurred = total > 1e-6 ? sum.rg * (nominal / total) : texture(texture_hdr_color, v_uv).rg;
  oColor0 = vec4(blurred, kept);
}

[fragment pp_fs_blur2x2]
in vec2 v_uv;
void main() {
  // The effect needs one shape per uniform over all techniques: an index the compiler
  // cannot bound keeps all 16 offsets live here too (first is 0 at run time).
  int first = blur_kernel_size < -1000 ? 12 : 0;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 4; ++i) sum += texture(texture_hdr_color, v_uv + sample_offsets[first + i]);
  oColor0 = sum * 0.25;
}

[fragment pp_fs_blur4x4]
in vec2 v_uv;
void main() {
  oColor0 = pp_box4x4(texture_hdr_color, v_uv);
}

[technique tech_gaussian_blur]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_gaussian_blur
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[technique tech_bilateral_blur]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_bilateral_blur
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[technique tech_blur2x2]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_blur2x2
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

[technique tech_blur4x4]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_blur4x4
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- SMAA, orthogonal and diagonal patterns (game/postprocess/SmaaTables.cpp makes the tables)
//
// Edges target: r = edge on the pixel's left side, g = edge on its top side.
// Blend target: r = share of the top neighbour's colour this pixel takes, g = share of
// this pixel's colour the top neighbour takes; b and a the same across the left side.

[fragment pp_fs_smaa_edges]
in vec2 v_uv;
vec3 smaaColor(ivec2 p) {
  ivec2 size = textureSize(colorTex2D, 0);
  return texelFetch(colorTex2D, clamp(p, ivec2(0), size - 1), 0).rgb;
}
float smaaDelta(vec3 a, vec3 b) {
  vec3 d = abs(a - b);
  return max(max(d.r, d.g), d.b);
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec3 c = smaaColor(p);
  float left = smaaDelta(c, smaaColor(p + ivec2(-1, 0)));
  float top = smaaDelta(c, smaaColor(p + ivec2(0, -1)));
  vec2 edges = step(vec2(threshld), vec2(left, top));
  // No edge: the cleared target already says so, and the stencil stays unmarked, so the
  // weight pass skips the pixel.
  if (edges.x + edges.y == 0.0) discard;
  // Local contrast adaptation: an edge much weaker than its strongest neighbour is a
  // side effect of that one and is dropped.
  float right = smaaDelta(c, smaaColor(p + ivec2(1, 0)));
  float bottom = smaaDelta(c, smaaColor(p + ivec2(0, 1)));
  vec3 cl = smaaColor(p + ivec2(-1, 0)), ct = smaaColor(p + ivec2(0, -1));
  float leftLeft = smaaDelta(cl, smaaColor(p + ivec2(-2, 0)));
  float topTop = smaaDelta(ct, smaaColor(p + ivec2(0, -2)));
  float maxDelta = max(max(max(left, top), max(right, bottom)), max(leftLeft, topTop));
  edges *= step(vec2(0.5 * maxDelta), vec2(left, top));
  oColor0 = vec4(edges, 0.0, 0.0);
}

[fragment pp_fs_smaa_weights]
in vec2 v_uv;
// Texels of an edge pair, read in one filtered fetch: 0.75 of the near texel, 0.25 of the far one.
// `along` is the channel that continues the line, `cross` the channel of crossing edges.
vec2 smaaPair(vec2 texelPos, bool horizontal) {
  vec2 e = textureLod(edgesTex2D, texelPos / vec2(textureSize(edgesTex2D, 0)), 0.0).rg;
  return horizontal ? vec2(e.g, e.r) : vec2(e.r, e.g);
}
// How many texels of the last pair still belong to the line (0, 1 or 2), from the search table.
int smaaPairLength(vec2 pair, bool forward) {
  int col = int(round(clamp(pair.x, 0.0, 1.0) * 32.0)) + (forward ? 33 : 0);
  int row = int(round(clamp(pair.y, 0.0, 1.0) * 32.0));
  return int(round(texelFetch(searchTex2D, ivec2(col, row), 0).r * 255.0));
}
float smaaEdge(ivec2 p, int channel) {
  ivec2 size = textureSize(edgesTex2D, 0);
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return 0.0;
  vec4 e = texelFetch(edgesTex2D, p, 0);
  return channel == 0 ? e.r : e.g;
}
// Texels of the line beyond p in one direction: dir is -1 (left/up) or +1 (right/down).
int smaaSearch(ivec2 p, bool horizontal, int dir) {
  int steps = int(clamp(maxSearchSteps, 1.0, 64.0));
  ivec2 axis = horizontal ? ivec2(1, 0) : ivec2(0, 1);
  int n = 0;
  for (int k = 0; k < steps; ++k) {
    // Near texel p + dir*(n+1), far texel one further; the sample sits a quarter texel from the near centre.
    vec2 near = vec2(p + axis * dir * (n + 1)) + 0.5;
    vec2 pos = near + vec2(axis) * float(dir) * 0.25;
    vec2 pair = smaaPair(pos, horizontal);
    if (pair.x > 0.99 && pair.y < 0.01) {
      n += 2;
      continue;
    }
    return n + smaaPairLength(pair, dir > 0);
  }
  return n;
}
// Crossing code at one end: 1 crossing on the owning side only, 2 on the other side only, else 0/3.
int smaaCrossing(ivec2 owning, ivec2 other, int channel) {
  float a = smaaEdge(owning, channel), b = smaaEdge(other, channel);
  return (a > 0.5 ? 1 : 0) + (b > 0.5 ? 2 : 0);
}
vec2 smaaArea(int before, int after, int codeStart, int codeEnd) {
  vec2 d = sqrt(vec2(min(before, 225), min(after, 225)));
  vec2 texel = vec2(float(codeStart * 16), float(codeEnd * 16)) + d + 0.5;
  vec4 a = textureLod(areaTex2D, texel / vec2(160.0, 560.0), 0.0);
  return vec2(a.r, a.a);
}
// Where the crossing edge at the line's nearer end goes on past the two rows of the line, the
// shape has a real corner there rather than a step of a slope: the area model would round it
// off, so the weights keep only "cornerRounding" of themselves there. `across` points from the
// other side to the owning side; the channel is the crossing edges'.
vec2 smaaCornerFactor(ivec2 start, ivec2 end, int before, int after, ivec2 across, int channel) {
  vec2 nearer = vec2(before <= after ? 1.0 : 0.0, after <= before ? 1.0 : 0.0);
  vec2 rounding = (1.0 - clamp(cornerRounding, 0.0, 1.0)) * nearer / (nearer.x + nearer.y);
  float own = 1.0 - rounding.x * smaaEdge(start + across, channel) - rounding.y * smaaEdge(end + across, channel);
  float other = 1.0 - rounding.x * smaaEdge(start - 2 * across, channel) -
                rounding.y * smaaEdge(end - 2 * across, channel);
  return clamp(vec2(own, other), 0.0, 1.0);
}
// Diagonal runs. A rising run (going right and up) is a chain of pixels that each have
// both a left and a top edge; a falling run (going right and down) a chain of pixels with
// a top edge whose right neighbour has a left edge. Both are handled by the pixel holding the
// top edge, which takes the whole blend of its step into its top weights.
bool smaaRising(ivec2 q) { return smaaEdge(q, 0) > 0.5 && smaaEdge(q, 1) > 0.5; }
bool smaaFalling(ivec2 q) { return smaaEdge(q, 1) > 0.5 && smaaEdge(q + ivec2(1, 0), 0) > 0.5; }
int smaaRun(ivec2 p, ivec2 step, bool rising) {
  int steps = int(clamp(maxSearchStepsDiag, 0.0, 19.0));
  int n = 0;
  for (int k = 0; k < steps; ++k) {
    ivec2 q = p + step * (n + 1);
    if (rising ? !smaaRising(q) : !smaaFalling(q)) break;
    ++n;
  }
  return n;
}
// How the staircase goes on past a run's end: 1 vertically, 2 horizontally, 0 it stops (or both).
int smaaRunEnd(bool vertical, bool horizontal) { return vertical == horizontal ? 0 : (vertical ? 1 : 2); }
// The top weights of a run of three or more pixels through p, or (-1, -1) when there is none.
vec2 smaaDiagonal(ivec2 p) {
  ivec2 d = ivec2(-1);
  int cs = 0, ce = 0;
  if (smaaRising(p)) {
    // From its lower-left end (start) to its upper-right end.
    d = ivec2(smaaRun(p, ivec2(-1, 1), true), smaaRun(p, ivec2(1, -1), true));
    ivec2 s = p + ivec2(-1, 1) * d.x, t = p + ivec2(1, -1) * d.y;
    cs = smaaRunEnd(smaaEdge(s + ivec2(0, 1), 0) > 0.5, smaaEdge(s + ivec2(-1, 1), 1) > 0.5);
    ce = smaaRunEnd(smaaEdge(t + ivec2(1, -1), 0) > 0.5, smaaEdge(t + ivec2(1, 0), 1) > 0.5);
  }
  if (smaaFalling(p)) {
    // The mirror image: from its lower-right end to its upper-left end.
    ivec2 f = ivec2(smaaRun(p, ivec2(1, 1), false), smaaRun(p, ivec2(-1, -1), false));
    if (f.x + f.y > d.x + d.y) {
      d = f;
      ivec2 s = p + ivec2(1, 1) * d.x, t = p - ivec2(1, 1) * d.y;
      cs = smaaRunEnd(smaaEdge(s + ivec2(1, 1), 0) > 0.5, smaaEdge(s + ivec2(1, 1), 1) > 0.5);
      ce = smaaRunEnd(smaaEdge(t + ivec2(0, -1), 0) > 0.5, smaaEdge(t + ivec2(-1, 0), 1) > 0.5);
    }
  }
  if (d.x + d.y < 2) return vec2(-1.0);
  vec4 a = texelFetch(areaTex2D, ivec2(80 + cs * 20 + min(d.x, 19), ce * 20 + min(d.y, 19)), 0);
  return vec2(a.r, a.a);
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 e = texelFetch(edgesTex2D, p, 0);
  vec4 weights = vec4(0.0);
  if (e.g > 0.5) {
    vec2 diagonal = smaaDiagonal(p);
    if (diagonal.x >= 0.0) {
      oColor0 = vec4(diagonal, 0.0, 0.0);
      return;
    }
  }
  if (e.r > 0.5 && e.g < 0.5 && smaaFalling(p - ivec2(1, 0)) && smaaDiagonal(p - ivec2(1, 0)).x >= 0.0) {
    // The left edge of a falling run's step: the run's pixel on the left blends it.
    e.r = 0.0;
  }
  if (e.g > 0.5) {
    // Top edge: a horizontal line between rows p.y - 1 (other side) and p.y (owning side).
    int before = e.r > 0.5 ? 0 : smaaSearch(p, true, -1);
    int after = smaaSearch(p, true, 1);
    ivec2 start = p - ivec2(before, 0), end = p + ivec2(after + 1, 0);
    int cs = smaaCrossing(start, start - ivec2(0, 1), 0);
    int ce = smaaCrossing(end, end - ivec2(0, 1), 0);
    weights.rg = smaaArea(before, after, cs, ce) * smaaCornerFactor(start, end, before, after, ivec2(0, 1), 0);
  }
  if (e.r > 0.5) {
    // Left edge: a vertical line between columns p.x - 1 (other side) and p.x (owning side).
    int before = e.g > 0.5 ? 0 : smaaSearch(p, false, -1);
    int after = smaaSearch(p, false, 1);
    ivec2 start = p - ivec2(0, before), end = p + ivec2(0, after + 1);
    int cs = smaaCrossing(start, start - ivec2(1, 0), 1);
    int ce = smaaCrossing(end, end - ivec2(1, 0), 1);
    weights.ba = smaaArea(before, after, cs, ce) * smaaCornerFactor(start, end, before, after, ivec2(1, 0), 1);
  }
  oColor0 = weights;
}

[fragment pp_fs_smaa_blend]
in vec2 v_uv;
vec4 smaaFetch(sampler2D t, ivec2 p) {
  ivec2 size = textureSize(t, 0);
  return texelFetch(t, clamp(p, ivec2(0), size - 1), 0);
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = smaaFetch(colorTex2D, p);
  vec4 own = smaaFetch(blendTex2D, p);
  float takeTop = own.r, takeLeft = own.b;
  ivec2 size = textureSize(blendTex2D, 0);
  float takeBottom = p.y + 1 < size.y ? smaaFetch(blendTex2D, p + ivec2(0, 1)).g : 0.0;
  float takeRight = p.x + 1 < size.x ? smaaFetch(blendTex2D, p + ivec2(1, 0)).a : 0.0;
  if (max(takeTop, takeBottom) >= max(takeLeft, takeRight)) {
    if (takeTop + takeBottom <= 0.0) {
      oColor0 = c;
      return;
    }
    oColor0 = c * (1.0 - takeTop - takeBottom) + smaaFetch(colorTex2D, p + ivec2(0, -1)) * takeTop +
              smaaFetch(colorTex2D, p + ivec2(0, 1)) * takeBottom;
  } else {
    oColor0 = c * (1.0 - takeLeft - takeRight) + smaaFetch(colorTex2D, p + ivec2(-1, 0)) * takeLeft +
              smaaFetch(colorTex2D, p + ivec2(1, 0)) * takeRight;
  }
}

// The edge pass marks its edge pixels in the stencil (cleared before it), and the weight
// pass, the costly one, runs only there. It writes no stencil bit: every fragment stage may
// discard (the alpha test), and a software rasterizer then tests the stencil only after the
// shader has run whenever the pass could also write the stencil.
[technique ColorEdgeDetection]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_smaa_edges
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilRef = 1
  StencilPass = REPLACE
  StencilWriteMask = 255

[technique BlendWeightCalculation]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_smaa_weights
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = EQUAL
  StencilRef = 1
  StencilMask = 255
  StencilPass = KEEP
  StencilWriteMask = 0

[technique NeighborhoodBlending]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_smaa_blend
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE

// ---- FXAA: where the luma contrast around a pixel is high, it is blended across the
// stronger gradient by an amount that grows with how much it stands out of its neighbours.
[fragment pp_fs_fxaa]
in vec2 v_uv;
vec3 fxaaFetch(ivec2 p) {
  ivec2 size = textureSize(texture_diffuse, 0);
  return texelFetch(texture_diffuse, clamp(p, ivec2(0), size - 1), 0).rgb;
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(texture_diffuse, clamp(p, ivec2(0), textureSize(texture_diffuse, 0) - 1), 0);
  vec3 n = fxaaFetch(p + ivec2(0, -1)), s = fxaaFetch(p + ivec2(0, 1));
  vec3 w = fxaaFetch(p + ivec2(-1, 0)), e = fxaaFetch(p + ivec2(1, 0));
  float lc = pp_luma(c.rgb), ln = pp_luma(n), ls = pp_luma(s), lw = pp_luma(w), le = pp_luma(e);
  float lo = min(lc, min(min(ln, ls), min(lw, le)));
  float hi = max(lc, max(max(ln, ls), max(lw, le)));
  float range = hi - lo;
  if (range < max(0.0312, hi * 0.125)) {
    oColor0 = c;
    return;
  }
  float lnw = pp_luma(fxaaFetch(p + ivec2(-1, -1))), lne = pp_luma(fxaaFetch(p + ivec2(1, -1)));
  float lsw = pp_luma(fxaaFetch(p + ivec2(-1, 1))), lse = pp_luma(fxaaFetch(p + ivec2(1, 1)));
  float average = (2.0 * (ln + ls + lw + le) + lnw + lne + lsw + lse) / 12.0;
  // A lone bright or dark pixel blends with its surroundings; a straight edge barely does.
  float sub = smoothstep(0.0, 1.0, clamp(abs(average - lc) / range, 0.0, 1.0));
  float amount = 0.75 * sub * sub;
  float horizontal = abs(lnw + lne - 2.0 * ln) + 2.0 * abs(lw + le - 2.0 * lc) + abs(lsw + lse - 2.0 * ls);
  float vertical = abs(lnw + lsw - 2.0 * lw) + 2.0 * abs(ln + ls - 2.0 * lc) + abs(lne + lse - 2.0 * le);
  // The edge runs along the row when the picture changes most across rows; the pixel pairs
  // with the neighbour across the edge on the side of the larger change.
  bool alongRow = vertical >= horizontal;
  ivec2 across = alongRow ? (abs(ln - lc) >= abs(ls - lc) ? ivec2(0, -1) : ivec2(0, 1))
                          : (abs(lw - lc) >= abs(le - lc) ? ivec2(-1, 0) : ivec2(1, 0));
  ivec2 along = alongRow ? ivec2(1, 0) : ivec2(0, 1);
  vec3 other = fxaaFetch(p + across);
  float lOther = pp_luma(other);
  float edgeLuma = 0.5 * (lc + lOther), gradient = abs(lOther - lc);
  // Walk both ways along the edge until the pair of rows (or columns) no longer straddles it.
  const int kSteps = 12;
  int dist[2] = int[2](0, 0);
  float endDelta[2] = float[2](0.0, 0.0);
  for (int side = 0; side < 2; ++side) {
    ivec2 step = side == 0 ? -along : along;
    for (int k = 1; k <= kSteps; ++k) {
      ivec2 q = p + step * k;
      float d = 0.5 * (pp_luma(fxaaFetch(q)) + pp_luma(fxaaFetch(q + across))) - edgeLuma;
      if (abs(d) >= 0.25 * gradient) {
        dist[side] = k;
        endDelta[side] = d;
        break;
      }
    }
  }
  // Nearer to the end whose step turns toward this pixel's side, the pixel takes more of the
  // other side: the edge is a line from that end's step to the middle of the span.
  float edgeAmount = 0.0;
  int nearSide = (dist[0] != 0 && (dist[1] == 0 || dist[0] <= dist[1])) ? 0 : 1;
  if (dist[nearSide] != 0) {
    float span = float((dist[0] == 0 ? kSteps + 1 : dist[0]) + (dist[1] == 0 ? kSteps + 1 : dist[1]) - 1);
    bool turnsTowardUs = (endDelta[nearSide] < 0.0) != (lc < edgeLuma);
    if (turnsTowardUs) edgeAmount = 0.5 - (float(dist[nearSide]) - 0.5) / span;
  }
  oColor0 = vec4(mix(c.rgb, other, clamp(max(edgeAmount, amount), 0.0, 1.0)), c.a);
}

[technique tech_fxaa]
pass p0
  vertex = pp_vs_quad
  fragment = pp_fs_fxaa
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE
