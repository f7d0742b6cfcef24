/*
 * Holds the shadow tuning, reads and writes it as a "properties" element, and produces a half-size
 * shadow texture. init sizes and creates the render target and loads the settings. generate pushes
 * the settings to the post effect, draws the shadow technique into the target and blurs it in
 * place; bind then hands the result to later passes. All instances share one set of effect
 * parameter handles, kept in a function-local table that is built on the first call.
 */
#include "game/postprocess/Shadows.h"

#include <algorithm>

#include "game/core/Config.h"
#include "game/core/Log.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"

namespace {
struct ShadowHandles {
  EffectHandle minShadow{"min_shadow_intensity"}, minDyn{"min_dyn_shadow_intensity"}, minAo{"min_ao_intensity"},
      minSelf{"min_character_self_shadow_intensity"}, contrastRef{"shadow_contrast_reference"},
      contrastPow{"shadow_contrast_power"}, color{"shadow_color"}, scene{"texture_shadow_scene"},
      tech{"tech_generate_shadow_scene", true};
};
ShadowHandles& shadowHandles() {
  static ShadowHandles h;
  return h;
}
struct ShadowV3 {
  float x, y, z;
};
}  // namespace

// The blur settings are not read from the settings file, so these values stand unless code changes
// blur.
Shadows::Shadows() {
  blur.rho = 8.0f;
  blur.technique = "tech_bilateral_blur";
  blur.closenessScale = 1000.0f;
}

Shadows::~Shadows() { PropertiesRegistry::get().remove(this); }

void Shadows::init() {
  const Config& cfg = Config::get();
  width = cfg.x_res;
  height = cfg.y_res;
  // Releasing first lets init run again after a resolution change without keeping the old target.
  // With a zero screen size no target is made, and generate then returns false.
  shadowScene_.release();
  // The target is half the screen, with at least one texel per side: 1920x1080 gives 960x540, and
  // a width of 1 gives 1.
  if (width > 0 && height > 0)
    shadowScene_.create(std::max(width / 2, 1), std::max(height / 2, 1), D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
  SerializerWrapper::load("data/render/shadows.xml");
  PropertiesRegistry::get().add("shadows", this);
}

void Shadows::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  // Each attribute falls back to the value held, so a file listing only some of them changes only
  // those. Elements with other names are ignored.
  min_shadow_intensity = atts.getFloat("min_shadow_intensity", min_shadow_intensity);
  min_dyn_shadow_intensity = atts.getFloat("min_dyn_shadow_intensity", min_dyn_shadow_intensity);
  min_ao_intensity = atts.getFloat("min_ao_intensity", min_ao_intensity);
  const ShadowV3 c = atts.getVector3("shadow_color", ShadowV3{shadow_color[0], shadow_color[1], shadow_color[2]});
  shadow_color[0] = c.x, shadow_color[1] = c.y, shadow_color[2] = c.z;
  shadow_contrast_reference = atts.getFloat("shadow_contrast_reference", shadow_contrast_reference);
  shadow_contrast_power = atts.getFloat("shadow_contrast_power", shadow_contrast_power);
}

void Shadows::save(const std::string& path) {
  // An explicit path wins, then the stored file name, then the default path.
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/shadows.xml";
  openFile(name);
  openElement("shadows", false);
  openElement("properties", true);
  writeFloat("min_shadow_intensity", min_shadow_intensity);
  writeFloat("min_dyn_shadow_intensity", min_dyn_shadow_intensity);
  writeFloat("min_ao_intensity", min_ao_intensity);
  writeVector3("shadow_color", ShadowV3{shadow_color[0], shadow_color[1], shadow_color[2]});
  writeFloat("shadow_contrast_reference", shadow_contrast_reference);
  writeFloat("shadow_contrast_power", shadow_contrast_power);
  // Closes properties, then shadows, in the reverse order of opening.
  closeElement();
  closeElement();
  closeFile();
}

void Shadows::setShaderParams() {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  ShadowHandles& h = shadowHandles();
  fx->SetFloat(h.minShadow.get(fx), min_shadow_intensity);
  fx->SetFloat(h.minDyn.get(fx), min_dyn_shadow_intensity);
  fx->SetFloat(h.minAo.get(fx), min_ao_intensity);
  // The character self-shadow floor is sent on every call, although no file sets it.
  fx->SetFloat(h.minSelf.get(fx), min_character_self_shadow_intensity);
  fx->SetFloat(h.contrastRef.get(fx), shadow_contrast_reference);
  fx->SetFloat(h.contrastPow.get(fx), shadow_contrast_power);
  fx->SetFloatArray(h.color.get(fx), shadow_color, 3);
}

bool Shadows::generate() {
  Effect* fx = postEffect();
  // A null surface means init saw a zero screen size or reset released the target.
  if (fx == nullptr || shadowScene_.surface == nullptr) return false;
  setShaderParams();
  // The commit makes the values just set reach the technique before it draws.
  fx->CommitChanges();
  drawIntoTarget(fx, shadowHandles().tech.get(fx), &shadowScene_);
  // Two blurs at screen size spread the shadow as far as one at half size whose taps lie
  // 1/sqrt(2) texels apart: the same softness for a quarter of the pixels, drawn once.
  return RenderTextureUtils::get().bilateralBlur(&shadowScene_, &shadowScene_, blur, 0.70710678f);
}

void Shadows::bind() {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  fx->SetTexture(shadowHandles().scene.get(fx), shadowScene_.getTexture());
}
