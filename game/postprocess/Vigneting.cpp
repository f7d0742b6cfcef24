/*
 * Holds the vignette colour and strength, loads and saves them as a "properties" element, and
 * pushes them to the post effect. render draws the vignette technique over a source texture, at
 * the size of the given target. Effect handles come from one function-local table that is built on
 * the first call.
 */
#include "game/postprocess/Vigneting.h"

#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/RenderTexture.h"

namespace {
struct VignetingHandles {
  EffectHandle color{"vigneting_color"}, strength{"vigneting_strenght"}, diffuse{"texture_diffuse"},
      tech{"tech_vignetting", true};
};
VignetingHandles& vignetingHandles() {
  static VignetingHandles h;
  return h;
}
struct VignetteV3 {
  float x, y, z;
};
}  // namespace

Vigneting::~Vigneting() { PropertiesRegistry::get().remove(this); }

bool Vigneting::load() {
  // Registration and the loaded flag follow even when the file fails to load; the values held then
  // stay in use, because no element is read.
  const bool ok = SerializerWrapper::load("data/render/vigneting.xml");
  PropertiesRegistry::get().add("vigneting", this);
  vignetingLoaded_ = true;
  return ok;
}

void Vigneting::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  const VignetteV3 c = atts.getVector3("vigneting_color", VignetteV3{0.0f, 0.0f, 0.0f});
  vigneting_color[0] = c.x, vigneting_color[1] = c.y, vigneting_color[2] = c.z;
  vigneting_strenght = atts.getFloat("vigneting_strenght", 2.5f);
}

void Vigneting::save(const std::string& path) {
  // An explicit path wins, then the stored file name, then the default path.
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/vigneting.xml";
  openFile(name);
  openElement("vigneting", false);
  openElement("properties", true);
  writeVector3("vigneting_color", VignetteV3{vigneting_color[0], vigneting_color[1], vigneting_color[2]});
  writeFloat("vigneting_strenght", vigneting_strenght);
  closeElement();
  closeElement();
  closeFile();
}

void Vigneting::setShaderParams() {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  VignetingHandles& h = vignetingHandles();
  fx->SetFloatArray(h.color.get(fx), vigneting_color, 3);
  fx->SetFloat(h.strength.get(fx), vigneting_strenght);
}

bool Vigneting::render(RenderTexture* source, RenderTexture* target) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr) return false;
  setShaderParams();
  VignetingHandles& h = vignetingHandles();
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->CommitChanges();
  int w = 0, hgt = 0;
  // The draw size comes from target, so the quad matches the target being drawn into; source is
  // only sampled.
  targetSizeOf(target, &w, &hgt);
  return drawFullScreen(fx, h.tech.get(fx), w, hgt);
}
