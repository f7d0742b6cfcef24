/*
 * Makes and blends a depth-of-field blur. init creates two quarter-size half-float targets and
 * loads the settings. generate downsamples the picture into the first target and blurs it into the
 * second. apply and blendInto send the distances and the blurred copy through setShaderParams
 * before drawing. blendInto depends on generate having run this frame, through blurred_ and
 * dofFactor.
 */
#include "game/postprocess/DOF.h"

#include <algorithm>

#include "game/core/Config.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"

namespace {
struct DofHandles {
  EffectHandle minD{"dof_minDistance"}, maxD{"dof_maxDistance"}, expF{"dof_exponencialFactor"}, factor{"dofFactor"},
      blured{"texture_blured"}, diffuse{"texture_diffuse"}, tech{"tech_DOF", true},
      blendOver{"tech_dof_blend_over", true};
};
DofHandles& dofHandles() {
  static DofHandles h;
  return h;
}
}  // namespace

DOF::DOF() {
  blur.rho = 8.0f;
  blur.technique = "tech_gaussian_blur";
}

DOF::~DOF() { PropertiesRegistry::get().remove(this); }

void DOF::init() { init(Config::get().x_res, Config::get().y_res); }

// reset runs first, so a second init releases the old targets. With a zero or negative size no
// targets are made, and generate then does nothing. For 1280x720 both targets are 320x180.
void DOF::init(int w, int h) {
  width = w;
  height = h;
  reset();
  if (w > 0 && h > 0) {
    quarterA_.create(std::max(w / 4, 1), std::max(h / 4, 1), D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    quarterB_.create(std::max(w / 4, 1), std::max(h / 4, 1), D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  }
  PropertiesRegistry::get().add("dof", this);
  SerializerWrapper::load("data/render/dof.xml");
  dofLoaded_ = true;
}

void DOF::reset() {
  quarterA_.release();
  quarterB_.release();
}

void DOF::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  exponencialFactor = atts.getFloat("exponencialFactor", 5.0f);
  minDistance = atts.getFloat("minDistance", 75.0f);
  maxDistance = atts.getFloat("maxDistance", 250.0f);
  blur.technique = atts.getString("technique", "tech_dof_generate");
}

void DOF::save(const std::string& path) {
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/dof.xml";
  openFile(name);
  openElement("dof", false);
  openElement("properties", true);
  writeFloat("exponencialFactor", exponencialFactor);
  writeFloat("minDistance", minDistance);
  writeFloat("maxDistance", maxDistance);
  writeString("technique", blur.technique);
  closeElement();
  closeElement();
  closeFile();
}

void DOF::setShaderParams() {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  DofHandles& h = dofHandles();
  fx->SetFloat(h.minD.get(fx), minDistance);
  fx->SetFloat(h.maxD.get(fx), maxDistance);
  fx->SetFloat(h.expF.get(fx), exponencialFactor);
  fx->SetFloat(h.factor.get(fx), dofFactor);
  fx->SetTexture(h.blured.get(fx), quarterB_.getTexture());
}

void DOF::generate(RenderTexture* picture) {
  blurred_ = false;
  if (postEffect() == nullptr || picture == nullptr || quarterA_.surface == nullptr) return;
  RenderTextureUtils& utils = RenderTextureUtils::get();
  // From a picture at twice the quarter's size, 2x2 of its texels make a quarter texel.
  if (picture->width <= 2 * quarterA_.width && picture->height <= 2 * quarterA_.height)
    utils.downsample2x2(picture, &quarterA_);
  else
    utils.downsample4x4(picture, &quarterA_);
  // Records whether the blur succeeded; blendInto skips the frame when it did not.
  blurred_ = utils.blur(&quarterA_, &quarterB_, blur);
  // Starting from -1, the factor is 0 after the first generation and 1 from the second on, so
  // blendInto draws nothing after the first generation.
  dofFactor = std::min(dofFactor + 1.0f, 1.0f);
}

void DOF::apply(RenderTexture* picture, RenderTexture* output) {
  Effect* fx = postEffect();
  if (fx == nullptr || picture == nullptr) return;
  setShaderParams();
  DofHandles& h = dofHandles();
  fx->SetTexture(h.diffuse.get(fx), picture->getTexture());
  fx->CommitChanges();
  drawIntoTarget(fx, h.tech.get(fx), output);
}

void DOF::blendInto(RenderTexture* picture) {
  Effect* fx = postEffect();
  // The first generation has no share yet, and a blur the pool could not make this frame
  // would lay an older picture over this one: nothing to lay over then.
  if (fx == nullptr || picture == nullptr || !blurred_ || dofFactor <= 0.0f) return;
  // Only the shader parameters and the blurred copy are sent; picture is the draw target here, not
  // a bound texture.
  setShaderParams();
  fx->CommitChanges();
  drawIntoTarget(fx, dofHandles().blendOver.get(fx), picture);
}
