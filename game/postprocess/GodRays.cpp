/*
 * Builds the god-ray images and feeds them to the final composite. init creates a half-size mask
 * and a quarter-size ray target, registers the settings serializer and loads the settings.
 * generate draws the occluder mask from a picture and marches it into the ray target, and
 * setCompositeParams then binds that target with a factor from rayFactor. render instead masks the
 * source and applies it straight to the bound target. setShaderParams needs a main light and a
 * camera and runs before either draw.
 */
#include "game/postprocess/GodRays.h"

#include <algorithm>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/RenderManager.h"

namespace {
struct GodRayHandles {
  EffectHandle scene{"texture_scene"}, lightPos{"light_pos"}, lightPosView{"light_pos_view_space"},
      lightDirView{"light_dir_view_space"}, density{"density"}, weight{"weight"}, decay{"decay"},
      exposure{"exposure"}, color{"god_rays_light_color"}, debugSun{"debug_sun"}, mask{"texture_godrays_mask"},
      factor{"god_ray_factor"}, generated{"texture_generated_godrays"},
      techMask{"tech_light_scattering_gen_mask", true}, techRays{"tech_light_scattering_gen_godrays", true},
      techApply{"tech_light_scattering_gen_apply_to_scene", true};
};
GodRayHandles& godRayHandles() {
  static GodRayHandles h;
  return h;
}
}  // namespace

GodRays::~GodRays() { PropertiesRegistry::get().remove(&editor_); }

void GodRays::init() { init(Config::get().x_res, Config::get().y_res); }

void GodRays::init(int w, int h) {
  width = w;
  height = h;
  reset();
  if (w > 0 && h > 0) {
    // Integer halving with a floor of 1 keeps each side at least one pixel: 1920x1080 gives a
    // 960x540 mask and 480x270 rays, and a side of 1 still gives 1.
    mask_.create(std::max(w / 2, 1), std::max(h / 2, 1), D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    // The final pass reads it every frame, times 0 when no rays were drawn: it starts black.
    if (rays_.create(std::max(w / 4, 1), std::max(h / 4, 1), D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN))
      rays_.clearToColor(0);
  }
  PropertiesRegistry::get().add("god_rays", &editor_);
  properties.load("data/render/god_rays.xml");
  godRaysLoaded_ = true;
}

void GodRays::reset() {
  mask_.release();
  rays_.release();
}

bool GodRays::setShaderParams() {
  Effect* fx = postEffect();
  const LightComp* light = LightManager::get().getMainLight();
  const CameraComp* camera = RenderManager::get().getCamera();
  if (fx == nullptr || light == nullptr || camera == nullptr) return false;
  GodRayHandles& h = godRayHandles();
  // Example: eye at the origin, d = (0,-1,0) and distance_to_camera 25 put the sun point at
  // (0,25,0), above the eye against the light's direction.
  const Vector3& d = light->getDirection();
  const Vector3& eye = camera->getPosition();
  // A point of the sky in the direction the light comes from.
  const D3DXVECTOR3 sun(eye.x - d.x * properties.distance_to_camera, eye.y - d.y * properties.distance_to_camera,
                        eye.z - d.z * properties.distance_to_camera);
  D3DXVECTOR3 sunView, dirView;
  D3DXVec3TransformCoord(&sunView, &sun, &camera->view);
  // A direction turns with the view but does not move with it.
  D3DXVec3TransformNormal(&dirView, &d, &camera->view);
  D3DXVec3Normalize(&dirView, &dirView);
  fx->SetFloatArray(h.lightPos.get(fx), &sun.x, 3);
  fx->SetFloatArray(h.lightPosView.get(fx), &sunView.x, 3);
  fx->SetFloatArray(h.lightDirView.get(fx), &dirView.x, 3);
  fx->SetFloat(h.density.get(fx), properties.density);
  fx->SetFloat(h.weight.get(fx), properties.weight);
  fx->SetFloat(h.decay.get(fx), properties.decay);
  fx->SetFloat(h.exposure.get(fx), properties.exposure);
  fx->SetFloatArray(h.color.get(fx), properties.light_color, 3);
  fx->SetFloat(h.debugSun.get(fx), properties.debug_sun ? 1.0f : 0.0f);
  return true;
}

bool GodRays::generate(RenderTexture* picture) {
  Effect* fx = postEffect();
  // A factor at or below 0 means the camera faces away from the sun, so both draws are skipped and
  // the composite adds the old rays times 0.
  if (fx == nullptr || picture == nullptr || mask_.surface == nullptr || currentFactor() <= 0.0f) return false;
  GodRayHandles& h = godRayHandles();
  fx->SetTexture(h.scene.get(fx), picture->getTexture());
  if (!setShaderParams()) return false;
  fx->CommitChanges();
  // The mask must be drawn before it is bound as "texture_godrays_mask" for the march into rays_.
  drawIntoTarget(fx, h.techMask.get(fx), &mask_);
  fx->SetTexture(h.mask.get(fx), mask_.getTexture());
  fx->CommitChanges();
  drawIntoTarget(fx, h.techRays.get(fx), &rays_);
  return true;
}

float GodRays::rayFactor(const Vector3& lightDirection, const Vector3& cameraFront, float maxAttenuation) {
  Vector3 front = cameraFront;
  front.normalize();
  // The negated dot product is how squarely the camera looks at the sun, and facing away clamps it
  // to 0. Example: front (0,0,1), light (0,0,-1) gives f = 1, and 1/0.25 = 4 is capped to 1; f =
  // 0.4 gives 0.16/0.25 = 0.64.
  const float f = std::max(-(lightDirection.x * front.x + lightDirection.y * front.y + lightDirection.z * front.z), 0.0f);
  return std::min(f * f / maxAttenuation, 1.0f);
}

float GodRays::currentFactor() const {
  const LightComp* light = LightManager::get().getMainLight();
  const CameraComp* camera = RenderManager::get().getCamera();
  if (light == nullptr || camera == nullptr) return 0.0f;
  return rayFactor(light->getDirection(), camera->front, properties.maxAttenuation);
}

void GodRays::setCompositeParams(bool drawn) {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  GodRayHandles& h = godRayHandles();
  // With no rays drawn this frame the factor is 0, yet the ray texture is still bound, because the
  // final pass samples it every frame.
  fx->SetFloat(h.factor.get(fx), drawn ? currentFactor() : 0.0f);
  fx->SetTexture(h.generated.get(fx), rays_.getTexture());
}

bool GodRays::render(RenderTexture* source, RenderTexture* target) {
  Effect* fx = postEffect();
  // mask_.surface is null when init got a zero size, which skips the pass.
  if (fx == nullptr || source == nullptr || mask_.surface == nullptr) return false;
  GodRayHandles& h = godRayHandles();
  fx->SetTexture(h.scene.get(fx), source->getTexture());
  if (!setShaderParams()) return false;
  fx->CommitChanges();
  drawIntoTarget(fx, h.techMask.get(fx), &mask_);
  // The rays are not generated here, so "texture_generated_godrays" holds whatever the last
  // generate drew, or black since init.
  setCompositeParams();
  fx->SetTexture(h.mask.get(fx), mask_.getTexture());
  fx->CommitChanges();
  int w = 0, hh = 0;
  targetSizeOf(target, &w, &hh);
  return drawFullScreen(fx, h.techApply.get(fx), w, hh);
}
