#pragma once
// The soft shadow picture the HDR stage's pre-forward pass lays over the lit frame:
// the sun's visibility and the ambient occlusion, both soft and low in detail, drawn
// at half the screen's size and softened by a depth-aware blur; the pre-forward pass
// scales it up along the depth edges. Settings: data/render/shadows.xml.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/postprocess/RenderTextureUtils.h"

class Shadows : public SerializerWrapper {
 public:
  /// Defaults of the table.
  Shadows();
  /// Leaves the properties registry.
  ~Shadows() override;
  /// Screen size, the shadow scene at that size, data/render/shadows.xml, registry "shadows".
  void init();
  /// Sends the intensities, the contrast and "shadow_color".
  void setShaderParams();
  /// Draws and blurs the shadow scene; false when skipped (no effect, or no pooled target for
  /// the blur: the scene is then drawn unblurred).
  bool generate();
  /// "texture_shadow_scene" = the shadow scene.
  void bind();
  /// Releases the shadow scene.
  void reset() { shadowScene_.release(); }
  /// The shadow scene (r sun visibility, g occlusion, b drawn).
  RenderTexture* getShadowScene() { return &shadowScene_; }

  /// Reads "properties" (a missing attribute keeps the value held).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <shadows><properties .../></shadows> to path or the stored name.
  void save(const std::string& path) override;

  int width = 0, height = 0;                          ///< screen size at init
  float min_shadow_intensity = 0.015f;                ///< floor of the sun's visibility
  float min_dyn_shadow_intensity = 0.015f;            ///< floor for what moving casters shade
  float min_ao_intensity = 0.15f;                     ///< floor of the occlusion
  float min_character_self_shadow_intensity = 0.35f;  ///< floor where a character shades itself (not in the file)
  float shadow_contrast_reference = 0.0f;             ///< visibility taken as full shadow
  float shadow_contrast_power = 1.0f;                 ///< exponent sharpening the penumbra
  BilateralParams blur;                               ///< the softening blur (not in the file)
  float shadow_color[3] = {1.0f, 1.0f, 1.0f};         ///< tint of full shadow

 private:
  RenderTexture shadowScene_;
};
