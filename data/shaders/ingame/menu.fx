// The menu's pictures. Each is authored over the whole menu screen (the target
// resolution) with transparent surroundings; resource_position moves it in
// target pixels, resource_size shrinks it for pictures made for a smaller
// screen, and menu_resolution_adjustment keeps the target's shape on a screen
// of another shape: narrower on a wider screen, lower on a taller one.

[common]
uniform float menu_fade;
uniform float menu_resolution_adjustment;
uniform vec2 menu_target_resolution;
uniform float resource_fade;
uniform vec2 resource_position;
uniform vec2 resource_size;

[vertex menu_vs_quad]
layout(location = POSITION0) in vec3 in_pos;
layout(location = TEXCOORD0) in vec2 in_uv;
out vec2 v_uv;
void main() {
  // From the top-left corner, as the pictures and the layout are authored.
  vec2 corner = vec2(in_uv.x, 1.0 - in_uv.y);
  vec2 target = max(menu_target_resolution, vec2(1.0));
  vec2 place = corner * resource_size + resource_position / target;
  float adjust = menu_resolution_adjustment > 0.0 ? menu_resolution_adjustment : 1.0;
  if (adjust >= 1.0)
    place.x = 0.5 + (place.x - 0.5) / adjust;
  else
    place.y = 0.5 + (place.y - 0.5) * adjust;
  gl_Position = vec4(place.x * 2.0 - 1.0, 1.0 - place.y * 2.0, 0.0, 1.0);
  v_uv = corner;
}

[fragment menu_fs_picture]
in vec2 v_uv;
void main() {
  vec4 c = texture(texture_diffuse, v_uv);
  oColor0 = vec4(c.rgb, c.a * clamp(resource_fade, 0.0, 1.0) * clamp(menu_fade, 0.0, 1.0));
}

[technique tech_menu2d]
pass p0
  vertex = menu_vs_quad
  fragment = menu_fs_picture
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = SRCALPHA
  DestBlend = INVSRCALPHA
