// Skinned techniques: characters and bone-animated props drawn from the
// 56-byte skinned vertices (position, four weight bytes, four palette index
// bytes, uv, normal, tangent) with the group's palette in "bones": three rows
// of four floats per bone, so a skinned position is the rows applied to
// (x, y, z, 1). The animation poses the skeleton in world space (the owner's
// pose is the skeleton's root transform), so the palette already places the
// vertex in the world and "world" is not applied again. The weight bytes sum
// to 255, so the weights sum to 1.
//
// Included by techniques.fx after scene_techniques.fx, whose fragment stages
// (G-buffer, forward, shadow) these techniques share.

[common]
uniform vec4 bones[192];

vec3 sk_row3(int b, vec4 p) { return vec3(dot(bones[b], p), dot(bones[b + 1], p), dot(bones[b + 2], p)); }

// Blends the palette matrices of the four influences; w = 1 for points, 0 for directions.
vec3 sk_skin(vec4 p, vec4 weights, vec4 indices) {
  vec3 r = vec3(0.0);
  for (int j = 0; j < 4; ++j) {
    if (weights[j] <= 0.0) continue;
    r += weights[j] * sk_row3(int(indices[j] + 0.5) * 3, p);
  }
  return r;
}

[vertex sk_vs_scene]
layout(location = POSITION0) in vec3 pos;
layout(location = BLENDWEIGHT0) in vec4 weights;
layout(location = BLENDINDICES0) in vec4 indices;
layout(location = TEXCOORD0) in vec2 uv0;
layout(location = NORMAL0) in vec3 normal;
out vec2 v_uv;
out vec2 v_uvLight;
out vec3 v_normal;
out float v_depth;
out vec3 v_world;
void main() {
  vec4 w = vec4(sk_skin(vec4(pos, 1.0), weights, indices), 1.0);
  v_normal = sk_skin(vec4(normal, 0.0), weights, indices);
  v_uv = uv0;
  v_uvLight = uv0;  // skinned vertices carry one uv set
  v_world = w.xyz;
  v_depth = -(w * view).z / max(camera_zfar, 1e-3);
  gl_Position = w * view_proj;
}

[vertex sk_vs_shadow]
layout(location = POSITION0) in vec3 pos;
layout(location = BLENDWEIGHT0) in vec4 weights;
layout(location = BLENDINDICES0) in vec4 indices;
out float v_depth;
void main() {
  gl_Position = vec4(sk_skin(vec4(pos, 1.0), weights, indices), 1.0) * view_proj;
  v_depth = gl_Position.z / gl_Position.w;
}

// The generic skinned G-buffer technique (bone-animated props and enemies).
[technique tech_deferred_gbuffer_skin]
pass p0
  vertex = sk_vs_scene
  fragment = sc_fs_gbuffer
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// The playable characters, with their life symbols (looks.fx).
[technique tech_deferred_gbuffer_player_skin]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_player_skin
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// Po: drawn in her own transparent layer so she can fade out of sight.
[technique tech_deferred_gbuffer_po_skin]
pass p0
  vertex = sk_vs_scene
  fragment = lk_fs_player_skin
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

// A character drawn alone into the player target of the mutation cube map,
// whose merge fades it in by "player_fade".
[technique tech_deferred_gbuffer_player_fade]
pass p0
  vertex = sk_vs_scene
  fragment = sc_fs_gbuffer
  CullMode = NONE
  StencilEnable = TRUE
  StencilFunc = ALWAYS
  StencilPass = REPLACE
  StencilRef = 1

[technique tech_forward_skin]
pass p0
  vertex = sk_vs_scene
  fragment = sc_fs_forward
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA

[technique tech_shadow_gen_skin]
pass p0
  vertex = sk_vs_shadow
  fragment = sc_fs_shadow
  CullMode = NONE
  ZEnable = TRUE
  ZWriteEnable = TRUE
  ZFunc = LESSEQUAL
  AlphaBlendEnable = FALSE
