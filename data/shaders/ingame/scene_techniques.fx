// The render lists' techniques: the G-buffer family the stage passes draw
// with, the forward and transparent ones, and the skinned shadow technique.
//
// Appended to techniques.fx after deferred_lighting.fx (the effect format has
// no include); stage names start with "sc_" so nothing clashes. Uniforms that
// techniques.fx may already declare are guarded.
//
// G-buffer layout (deferred_lighting.fx): 0 albedo + specular mask, 1 world
// normal * 0.5 + 0.5 with a = 1, 2 linear view depth / camera_zfar packed over
// four channels, 3 r self-illumination, g receives-shadow.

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
#ifndef NERITH_MATERIAL_UNIFORMS
#define NERITH_MATERIAL_UNIFORMS
#ifndef NERITH_TEXTURE_DIFFUSE
#define NERITH_TEXTURE_DIFFUSE
uniform sampler2D texture_diffuse;
#endif
uniform sampler2D texture_normalmap;
uniform sampler2D texture_diffuse_self_illum;
uniform sampler2D texture_specularmap;
uniform sampler2D texture_lightmap;
uniform sampler2D texture_rgb_multiply;
uniform bool useChannel2;
uniform int ndiffuse_mix_textures;
uniform int nnormal_mix_textures;
uniform sampler2D texture_mix_map;
uniform sampler2D texture_mix_map1;
uniform sampler2D texture_mix_map2;
uniform sampler2D texture_mix_map3;
uniform sampler2D texture_normal_mix_map;
uniform sampler2D texture_normal_mix_map1;
uniform sampler2D texture_normal_mix_map2;
uniform sampler2D texture_normal_mix_map3;
uniform samplerCube texture_diffuse_cube;
uniform samplerCube texture_reflection_cube;
uniform float main_reflectance_factor;
uniform sampler2D texture_ice_normal;
uniform sampler2D texture_ice;
#endif

// A sampler left without a texture reads (0, 0, 0, 1): a map is present when its
// texel is not black (a tangent-space normal always has z > 0, so b > 0.5).
bool sc_has(vec3 texel) { return dot(texel, texel) > 1e-6; }

// The surface frame from the screen-space derivatives of position and uv, so
// normal maps need no tangent in the vertex (static meshes carry none).
// The derivatives come from the fragment stage ([common] is compiled into vertex stages too).
vec3 sc_perturb(vec3 n, vec3 dp1, vec3 dp2, vec2 duv1, vec2 duv2, vec3 mapped) {
  vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
  // The frame comes out scaled by the screen axes' orientation about n; window rows run down
  // here, which would turn the relief inside out: the sign puts t along +u and b along +v.
  float side = dot(cross(dp1, dp2), n) < 0.0 ? -1.0 : 1.0;
  vec3 t = (dp2perp * duv1.x + dp1perp * duv2.x) * side;
  vec3 b = (dp2perp * duv1.y + dp1perp * duv2.y) * side;
  float invmax = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
  vec3 m = mapped * 2.0 - 1.0;
  // Texture rows run down while v grows: the map's green axis points along -v.
  return normalize(t * invmax * m.x - b * invmax * m.y + n * m.z);
}

// A captured cube map's faces look along the mirror image in x of their
// directions (the capture's convention): reflections look them up mirrored too.
vec3 sc_cubeDir(vec3 r) { return vec3(-r.x, r.y, r.z); }

// Everything a G-buffer technique writes about one surface point.
struct ScSurface {
  vec4 albedo;  // a: opacity
  vec3 normal;
  float specMask;
  float selfIllum;
};

// The diffuse colour: the diffuse map, or the average of the mix chain's maps.
vec4 sc_diffuse(vec2 uv) { return texture(texture_diffuse, uv); }
vec4 sc_diffuseMix(vec2 uv) {
  vec4 sum = texture(texture_mix_map, uv);
  if (ndiffuse_mix_textures > 1) sum += texture(texture_mix_map1, uv);
  if (ndiffuse_mix_textures > 2) sum += texture(texture_mix_map2, uv);
  if (ndiffuse_mix_textures > 3) sum += texture(texture_mix_map3, uv);
  return sum / float(clamp(ndiffuse_mix_textures, 1, 4));
}
// The tangent-space normal texel: the normal map, or the average of its mix chain.
vec3 sc_normalTexel(vec2 uv) { return texture(texture_normalmap, uv).rgb; }
vec3 sc_normalTexelMix(vec2 uv) {
  if (nnormal_mix_textures <= 0) return texture(texture_normalmap, uv).rgb;
  vec3 sum = texture(texture_normal_mix_map, uv).rgb;
  if (nnormal_mix_textures > 1) sum += texture(texture_normal_mix_map1, uv).rgb;
  if (nnormal_mix_textures > 2) sum += texture(texture_normal_mix_map2, uv).rgb;
  if (nnormal_mix_textures > 3) sum += texture(texture_normal_mix_map3, uv).rgb;
  return sum / float(min(nnormal_mix_textures, 4));
}

// Every other material input over the diffuse colour and normal texel: rgb
// multiply, lightmap on the second uv set, the normal map, specular and
// self-illumination maps, the diffuse cube as image-based ambient and the
// reflection cube (faded in by main_reflectance_factor once the cube maps hold
// a capture).
ScSurface sc_material(vec4 albedo, vec3 mapped, vec2 uv, vec2 uvLight, vec3 vertexNormal, vec3 worldPos, vec3 dpx,
                      vec3 dpy, vec2 duvx, vec2 duvy) {
  ScSurface s;
  albedo.rgb *= texture(texture_rgb_multiply, uv).rgb * texture(texture_lightmap, uvLight).rgb;

  vec3 n = length(vertexNormal) > 0.0 ? normalize(vertexNormal) : vec3(0.0, 1.0, 0.0);
  if (sc_has(mapped)) n = sc_perturb(n, dpx, dpy, duvx, duvy, mapped);

  vec3 ambientCube = texture(texture_diffuse_cube, n).rgb;
  if (sc_has(ambientCube)) albedo.rgb *= ambientCube * 2.0;  // a mid-grey cube leaves it as it is

  s.specMask = texture(texture_specularmap, uv).r;
  s.selfIllum = texture(texture_diffuse_self_illum, uv).r;
  vec3 toEye = camera_pos - worldPos;
  vec3 r = reflect(-normalize(length(toEye) > 0.0 ? toEye : vec3(0.0, 0.0, 1.0)), n);
  vec3 reflected = texture(texture_reflection_cube, sc_cubeDir(r)).rgb;
  float k = sc_has(reflected) ? 0.75 * clamp(main_reflectance_factor, 0.0, 1.0) : 0.0;
  // The reflection is seen whatever lights the point: it goes in as emitted light.
  albedo.rgb = mix(albedo.rgb, reflected, k);
  s.selfIllum = max(s.selfIllum, k);
  s.albedo = albedo;
  s.normal = n;
  return s;
}
// Unused samplers cost nothing, but one pass binds at most sixteen: only the
// mix techniques read the mix chains.
#define SC_MATERIAL_OF(albedo, mapped) \
  sc_material(albedo, mapped, v_uv, v_uvLight, v_normal, v_world, dFdx(v_world), dFdy(v_world), dFdx(v_uv), \
              dFdy(v_uv))
#define SC_MATERIAL() SC_MATERIAL_OF(sc_diffuse(v_uv), sc_normalTexel(v_uv))

vec4 sc_packDepth(float d) {
  vec4 enc = fract(clamp(d, 0.0, 0.99999994) * vec4(1.0, 255.0, 65025.0, 16581375.0));
  enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
  return enc;
}

[vertex sc_vs_scene]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 normal;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = TEXCOORD1) in vec2 uv1;
out vec2 v_uv;
out vec2 v_uvLight;
out vec3 v_normal;
out vec3 v_world;
out float v_depth;
void main() {
  vec4 w = vec4(pos, 1.0) * world;
  v_normal = (vec4(normal, 0.0) * world).xyz;
  v_uv = useChannel2 ? uv1 : uv0;
  v_uvLight = uv1;
  v_world = w.xyz;
  // Right-handed view: what lies ahead has negative z.
  v_depth = -(w * view).z / max(camera_zfar, 1e-3);
  gl_Position = w * view_proj;
}

[fragment sc_fs_gbuffer]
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
  oColor0 = vec4(m.albedo.rgb, m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(m.selfIllum, 1.0, 0.0, 1.0);
}

[fragment sc_fs_gbuffer_mix]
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
  ScSurface m = SC_MATERIAL_OF(sc_diffuseMix(v_uv), sc_normalTexelMix(v_uv));
  oColor0 = vec4(m.albedo.rgb, m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(m.selfIllum, 1.0, 0.0, 1.0);
}

// A layer over what is already lit: the colour and the specular mask are
// premultiplied by the opacity, which goes to extra.a for the accumulation's
// blend (tech_clear_la), so every light adds in proportion to it.
[fragment sc_fs_gbuffer_transparent]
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
  float a = clamp(m.albedo.a, 0.0, 1.0);
  oColor0 = vec4(m.albedo.rgb * a, m.specMask * a);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(m.selfIllum * a, 1.0, 0.0, a);
}

// Glass: the ice maps (set by the glass pre-render step) frost and ripple the
// surface, and the pane lets a third of what lies behind through.
[fragment sc_fs_glass]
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
  vec3 ripple = texture(texture_ice_normal, v_uv).rgb;
  if (sc_has(ripple)) m.normal = sc_perturb(m.normal, dFdx(v_world), dFdy(v_world), dFdx(v_uv), dFdy(v_uv), ripple);
  vec3 frost = mix(m.albedo.rgb, texture(texture_ice, v_uv).rgb, 0.5);
  const float a = 0.65;
  oColor0 = vec4(frost * a, a);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(m.selfIllum * a, 1.0, 0.0, a);
}

[common]
// The smash's shock wave (x, y, z = its centre, w = its current strength, set
// every frame by the player's radial forces). Plants within 10 units bend away
// from the centre, more the higher the vertex stands above the plant's base.
uniform vec4 radialForce;
vec3 sc_radialBend(vec3 worldPos, float heightOverBase) {
  vec2 away = worldPos.xz - radialForce.xz;
  float dist = length(away);
  float reach = clamp(1.0 - dist / 10.0, 0.0, 1.0);
  vec2 dir = dist > 1e-4 ? away / dist : vec2(0.0);
  float push = radialForce.w * reach * max(heightOverBase, 0.0) * 0.08;
  return worldPos + vec3(dir.x * push, -abs(push) * 0.25, dir.y * push);
}

[vertex sc_vs_vegetation]
layout(location = POSITION0) in vec3 pos;
layout(location = NORMAL0) in vec3 normal;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = TEXCOORD1) in vec2 uv1;
// Drawn instanced: each instance's world matrix comes in its four rows.
layout(location = POSITION1) in vec4 instanceRow0;
layout(location = TEXCOORD4) in vec4 instanceRow1;
layout(location = TEXCOORD5) in vec4 instanceRow2;
layout(location = TEXCOORD6) in vec4 instanceRow3;
out vec2 v_uv;
out vec3 v_normal;
out float v_depth;
void main() {
  mat4 instanceWorld = transpose(mat4(instanceRow0, instanceRow1, instanceRow2, instanceRow3));
  vec4 w = vec4(pos, 1.0) * instanceWorld;
  w.xyz = sc_radialBend(w.xyz, pos.y);
  v_normal = (vec4(normal, 0.0) * instanceWorld).xyz;
  v_uv = useChannel2 ? uv1 : uv0;
  v_depth = -(w * view).z / max(camera_zfar, 1e-3);
  gl_Position = w * view_proj;
}

[fragment sc_fs_vegetation]
in vec2 v_uv;
in vec3 v_normal;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  vec4 albedo = texture(texture_diffuse, v_uv);
  if (albedo.a < 0.5) discard;
  oColor0 = vec4(albedo.rgb, 0.0);
  oColor1 = vec4(vec3(0.0, 1.0, 0.0) * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 1.0);
}

[fragment sc_fs_dummy]
layout(early_fragment_tests) in;  // no discard here: see "Early tests" at the top of deferred_lighting.fx
// Far proxies: one texel of the diffuse map and a flat up normal.
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  oColor0 = vec4(texture(texture_diffuse, vec2(0.5)).rgb, 0.0);
  oColor1 = vec4(0.5, 1.0, 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(0.0, 1.0, 0.0, 1.0);
}

[common]
// Mirrors: the captured environment is most of what is seen, carried as
// emitted light so the lights do not darken it. The blurred kind averages a
// small cone of directions (its rippled normal map spreads it further).
vec3 sc_reflectionBlurred(vec3 dir) {
  vec3 r = sc_cubeDir(dir);
  vec3 a = abs(r.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 t = normalize(cross(a, r)), b = cross(r, t);
  const float spread = 0.06;
  vec3 sum = texture(texture_reflection_cube, r).rgb;
  sum += texture(texture_reflection_cube, normalize(r + (t + b) * spread)).rgb;
  sum += texture(texture_reflection_cube, normalize(r + (t - b) * spread)).rgb;
  sum += texture(texture_reflection_cube, normalize(r - (t + b) * spread)).rgb;
  sum += texture(texture_reflection_cube, normalize(r - (t - b) * spread)).rgb;
  return sum * 0.2;
}
// The four G-buffer outputs of a mirror point.
struct ScMirrorOut {
  vec4 c0, c1, c2, c3;
};
// A mirror whose cube map was captured away from its glass (set per draw by the mirror's
// pre-render step): the capture point, and the radius of an upright cylinder around it through
// what the capture holds nearest, the figure standing at the player. 0 looks up the plain
// reflection, right only for a capture from the mirror's own place (the mirror ball).
uniform vec3 reflection_capture_pos;
uniform float reflection_proxy_radius;
// The direction from the capture point to where the reflected ray from worldPos meets the
// cylinder, so what stands at the cylinder is seen where its mirror image is; a ray that never
// meets it ahead keeps its own direction.
vec3 sc_parallaxDir(vec3 worldPos, vec3 r) {
  if (reflection_proxy_radius <= 0.0) return r;
  vec2 o = worldPos.xz - reflection_capture_pos.xz;
  float a = dot(r.xz, r.xz);
  if (a < 1e-8) return r;
  float b = dot(o, r.xz);
  float disc = b * b - a * (dot(o, o) - reflection_proxy_radius * reflection_proxy_radius);
  if (disc < 0.0) return r;
  float t = (sqrt(disc) - b) / a;
  if (t <= 0.0) return r;
  vec3 d = worldPos + t * r - reflection_capture_pos;
  return dot(d, d) > 1e-8 ? normalize(d) : r;
}
ScMirrorOut sc_mirror(ScSurface m, vec3 worldPos, float depth, bool blurred) {
  vec3 toEye = camera_pos - worldPos;
  vec3 r = reflect(-normalize(length(toEye) > 0.0 ? toEye : vec3(0.0, 0.0, 1.0)), m.normal);
  r = sc_parallaxDir(worldPos, r);
  vec3 reflected = blurred ? sc_reflectionBlurred(r) : texture(texture_reflection_cube, sc_cubeDir(r)).rgb;
  float k = sc_has(reflected) ? 0.9 * clamp(main_reflectance_factor, 0.0, 1.0) : 0.0;
  ScMirrorOut o;
  o.c0 = vec4(mix(m.albedo.rgb, reflected, k), m.specMask);
  o.c1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  o.c2 = sc_packDepth(depth);
  o.c3 = vec4(max(m.selfIllum, k), 1.0, 0.0, 1.0);
  return o;
}

[fragment sc_fs_mirror]
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  ScMirrorOut o = sc_mirror(SC_MATERIAL(), v_world, v_depth, false);
  oColor0 = o.c0; oColor1 = o.c1; oColor2 = o.c2; oColor3 = o.c3;
}

[fragment sc_fs_mirror_blurred]
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
in float v_depth;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  ScMirrorOut o = sc_mirror(SC_MATERIAL(), v_world, v_depth, true);
  oColor0 = o.c0; oColor1 = o.c1; oColor2 = o.c2; oColor3 = o.c3;
}

[fragment sc_fs_forward]
in vec2 v_uv;
in vec2 v_uvLight;
in vec3 v_normal;
in vec3 v_world;
void main() {
  ScSurface m = SC_MATERIAL();
  oColor0 = m.albedo;
}

[fragment sc_fs_shadow]
in float v_depth;
void main() { oColor0 = sc_packDepth(v_depth); }

[technique tech_deferred_gbuffer]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_forward]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_forward
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

// Layers (render stages 2 to 6): each is lit in its own light pass, only where
// it drew (stencil 1 after the layer pass cleared the stencil).
[technique tech_deferred_gbuffer_transparent]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer_transparent
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_glass]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_glass
  CullMode = NONE
  AlphaBlendEnable = FALSE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_cloth]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer
  CullMode = NONE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_vegetation]
pass p0
  vertex = sc_vs_vegetation
  fragment = sc_fs_vegetation
  CullMode = NONE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_mix]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_gbuffer_mix
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_deferred_gbuffer_dummy]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_dummy
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_reflectance_deferred_gbuffer]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_mirror
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_reflectance_deferred_gbuffer_blurred]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_mirror_blurred
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[common]
// A checkpoint's lit look (set per draw by its pre-render step): once on, the
// gold texture spreads over the stone within a second and a half of the
// activation and keeps a soft glow of its own.
uniform bool checkpoint_is_on;
uniform float checkpoint_start_time;
uniform sampler2D texture_checkpoint_diffuse_on;

[fragment sc_fs_checkpoint]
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
  float lit = checkpoint_is_on ? clamp((game_time - checkpoint_start_time) / 1.5, 0.0, 1.0) : 0.0;
  vec3 gold = texture(texture_checkpoint_diffuse_on, v_uv).rgb;
  if (!sc_has(gold)) gold = vec3(1.0, 0.75, 0.3);
  oColor0 = vec4(mix(m.albedo.rgb, gold, lit), m.specMask);
  oColor1 = vec4(m.normal * 0.5 + 0.5, 1.0);
  oColor2 = sc_packDepth(v_depth);
  oColor3 = vec4(max(m.selfIllum, 0.6 * lit), 1.0, 0.0, 1.0);
}

[technique tech_deferred_gbuffer_checkpoint]
pass p0
  vertex = sc_vs_scene
  fragment = sc_fs_checkpoint
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// Filtered like the diffuse map: a normal map read texel by texel lights a surface in
// blocks, and a reflection cube read so turns what it reflects into a mosaic.
[sampler texture_normalmap]
MinFilter = LINEAR
MagFilter = LINEAR
MipFilter = LINEAR

[sampler texture_reflection_cube]
MinFilter = LINEAR
MagFilter = LINEAR

[sampler texture_diffuse_cube]
MinFilter = LINEAR
MagFilter = LINEAR
