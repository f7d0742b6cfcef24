// The sky: the skybox mesh drawn around the camera at the far plane, whatever
// its size or where it stands. Its entity's rotation turns the sky. Two cube
// textures are blended by "skyboxFadeFactor": 1 shows "texture_diffuse_skybox"
// (the first character's look), 0 "texture_diffuse_skybox_2" (the second's);
// the cube-map manager sets all three every frame.
//
// Included by techniques.fx after scene_techniques.fx (sc_cubeDir, sc_vs_scene's
// uniforms). The G-buffer kind marks its pixels as not drawn (normal.a 0, depth
// beyond the far plane), so the lighting shows its colour as it is and the fog
// leaves it alone.

[common]
uniform samplerCube texture_diffuse_skybox;
uniform samplerCube texture_diffuse_skybox_2;
uniform float skyboxFadeFactor;

vec3 sky_colour(vec3 dir) {
  vec3 d = sc_cubeDir(dir);
  vec3 first = texture(texture_diffuse_skybox, d).rgb;
  vec3 second = texture(texture_diffuse_skybox_2, d).rgb;
  return mix(second, first, clamp(skyboxFadeFactor, 0.0, 1.0));
}

[vertex sky_vs]
layout(location = POSITION0) in vec3 pos;
out vec3 v_dir;
void main() {
  // Only the entity's rotation matters: the sky is infinitely far. Its points are directions
  // (w 0), projected with the view's turn alone, so the camera's place does not move them: a
  // point a unit from "camera_pos" would show the box's edges wherever that position and the
  // view's own eye differ (a camera moved after it took its view).
  v_dir = (vec4(pos, 0.0) * world).xyz;
  float len = length(v_dir);
  vec3 dir = len > 0.0 ? v_dir / len : vec3(0.0, 0.0, -1.0);
  vec4 clip = vec4(dir, 0.0) * view_proj;
  // On the far plane (just inside it, so a cleared depth of 1 still lets it through).
  gl_Position = vec4(clip.xy, clip.w * 0.99999, clip.w);
}

[fragment sky_fs_gbuffer]
layout(early_fragment_tests) in;  // no discard here: see "Early tests" at the top of deferred_lighting.fx
in vec3 v_dir;
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() {
  oColor0 = vec4(sky_colour(v_dir), 0.0);
  oColor1 = vec4(0.5, 1.0, 0.5, 0.0);
  oColor2 = vec4(1.0);
  oColor3 = vec4(0.0);
}

[fragment sky_fs_forward]
in vec3 v_dir;
void main() { oColor0 = vec4(sky_colour(v_dir), 1.0); }

[technique tech_skybox_cube_gbuffer]
pass p0
  vertex = sky_vs
  fragment = sky_fs_gbuffer
  CullMode = NONE
  ZFunc = LESSEQUAL
  ZWriteEnable = FALSE
  StencilEnable = FALSE

[technique tech_skybox_cube]
pass p0
  vertex = sky_vs
  fragment = sky_fs_forward
  CullMode = NONE
  ZFunc = LESSEQUAL
  ZWriteEnable = FALSE
  AlphaBlendEnable = FALSE
