#pragma once
// Shafts of sunlight through the gaps of the scene: the sky seen past the occluders at
// half size, marched towards the sun's place on the screen at a quarter of it (the rays
// are soft: filtering scales them up); the HDR stage's final pass adds them, fading as the
// camera turns away from the sun, and nothing is drawn while it faces away.
// Settings: data/render/god_rays.xml.
#include "game/core/Vector3.h"
#include "game/postprocess/GODRaysRenderProperties.h"
#include "game/postprocess/IPostProcessComp.h"
#include "game/render/RenderTexture.h"

class GodRays : public IPostProcessComp {
 public:
  /// Leaves the properties registry.
  ~GodRays() override;
  /// Stores the size, creates the half-size mask and the quarter-size ray target (cleared),
  /// registers the settings as "god_rays", reads them, marks loaded.
  void init(int width, int height);
  /// init with the configured screen size.
  void init() override;
  /// Sends the sun's place, the march settings and the colour; false (nothing sent) when
  /// there is no main light or camera.
  bool setShaderParams();
  /// The mask and the marched rays from picture; false when skipped (also when the camera
  /// faces away from the sun, where the rays would be added with a factor of 0).
  bool generate(RenderTexture* picture);
  /// rayFactor for the main light and the camera; 0 without either.
  float currentFactor() const;
  /// "god_ray_factor" (by how squarely the camera faces the sun, 0 when `drawn` is false) and
  /// "texture_generated_godrays".
  void setCompositeParams(bool drawn = true);
  /// The rays of this frame's mask over source into the bound target
  /// ("tech_light_scattering_gen_apply_to_scene"); false without a main light.
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;
  /// Releases the targets it owns.
  void reset();
  /// Whether init has run.
  bool isGodRaysLoaded() const { return godRaysLoaded_; }
  /// The factor the camera's direction gives: (facing the sun)^2 / maxAttenuation, at most 1.
  static float rayFactor(const Vector3& lightDirection, const Vector3& cameraFront, float maxAttenuation);
  /// The marched rays (a quarter of the screen's size).
  RenderTexture* getRays() { return &rays_; }
  /// The half-size mask.
  RenderTexture* getMask() { return &mask_; }

  int width = 0, height = 0;            ///< size at init
  GODRaysRenderProperties properties;   ///< settings of data/render/god_rays.xml

 private:
  bool godRaysLoaded_ = false;
  GODRaysRenderProperties::GODRaysRenderPropertiesSerializer editor_{&properties};
  RenderTexture mask_, rays_;
};
