/*
 * Builds the layered bloom. init sizes nine render targets from the frame size and bloom_scale,
 * then loads the settings. render scales the bright picture down level by level through scalePass,
 * blurs each level, and folds the levels back up through merge, smallest first. The last merge
 * writes into a pooled target that endFrame gives back; render and reset call endFrame first, so
 * only one pooled result is held at a time.
 */
#include "game/postprocess/Bloom.h"

#include <algorithm>
#include <cstdio>

#include "game/core/Log.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"

namespace {
// Shader parameter and technique names, looked up on use; the two flagged true are techniques.
struct BloomHandles {
  EffectHandle scale{"bloom_scale"}, offsets{"sample_offsets"}, hdrColor{"texture_hdr_color"},
      hdrColor2{"texture_hdr_color_2"}, upscale{"upscale_offset"}, weights{"bloom_merge_weights"},
      techScale{"tech_scale2x", true}, techMerge{"tech_merge_bloom_layer", true};
};
BloomHandles& bloomHandles() {
  static BloomHandles h;
  return h;
}
const char* const kGroups[Bloom::kLevels] = {"blurParamsDownscale0", "blurParamsDownscale1", "blurParamsDownscale2"};
const char* const kMerges[Bloom::kLevels] = {"weightsMerge0", "weightsMerge1", "weightsMerge2"};

// "<group>.<field>" without allocating per frame: only the reader and the writer build names.
std::string field(const char* group, const char* name) { return std::string(group) + "." + name; }

// Truncates a scaled size and keeps it at least 1 texel: 2.5 becomes 2 and 0.7 becomes 1.
int cut(float v) { return std::max(1, int(v)); }
}  // namespace

// Each merge starts by weighting both layers 1, and each level's blur starts at rho 8; the other
// blur fields are not set here.
Bloom::Bloom() {
  for (int i = 0; i < kLevels; ++i) {
    weightsMerge[i][0] = weightsMerge[i][1] = 1.0f;
    blurParamsDownscale[i].rho = 8.0f;
  }
}

Bloom::~Bloom() { PropertiesRegistry::get().remove(this); }

// Example with bloom_scale 2 on 1280x720: level 0 gets 1280x360, then 640x360 twice; level 1 gets
// 640x180, then 320x180; level 2 gets 320x90, then 160x90. A bloom_scale below 1 counts as 1. Each
// target is released before it is created again, so init can run again after a resize.
void Bloom::init(float width, float height) {
  const float s = float(std::max(bloom_scale, 1));
  float w = width, h = height;
  for (int level = 0; level < kLevels; ++level) {
    // Vertical first: full width of the level above, height reduced; then both reduced.
    layers_[level][0].release();
    layers_[level][0].create(cut(w), cut(h / s), D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
    w /= s;
    h /= s;
    for (int k = 1; k < 3; ++k) {
      layers_[level][k].release();
      layers_[level][k].create(cut(w), cut(h), D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
    }
  }
  SerializerWrapper::load("data/render/bloom.xml");
  PropertiesRegistry::get().add("bloom", this);
  bloomLoaded_ = true;
}

void Bloom::reset() {
  endFrame();
  for (auto& level : layers_)
    for (RenderTexture& t : level) t.release();
  bloomLoaded_ = false;
}

void Bloom::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  bright_pass_offset = atts.getFloat("bright_pass_offset", bright_pass_offset);
  bloom_threshold = atts.getFloat("bloom_threshold", bloom_threshold);
  bloom_scale = atts.getFloatAsInt("bloom_scale", bloom_scale);
  for (int i = 0; i < kLevels; ++i) {
    BlurParams& p = blurParamsDownscale[i];
    // Attribute names are the group and the field joined by a dot, such as
    // "blurParamsDownscale0.rho", the same names save writes.
    p.kernelSize = atts.getFloatAsInt(field(kGroups[i], "blur_kernel_size").c_str(), p.kernelSize);
    p.multiplier = atts.getFloat(field(kGroups[i], "multiplier").c_str(), p.multiplier);
    p.rho = atts.getFloat(field(kGroups[i], "rho").c_str(), p.rho);
    p.weightScale = atts.getFloat(field(kGroups[i], "wheightScale").c_str(), p.weightScale);
  }
  for (int i = 0; i < kLevels; ++i) {
    // The held weights are the fallback, so a missing merge attribute leaves both weights
    // unchanged.
    const D3DXVECTOR2 v = atts.getVector2(kMerges[i], D3DXVECTOR2(weightsMerge[i][0], weightsMerge[i][1]));
    weightsMerge[i][0] = v.x;
    weightsMerge[i][1] = v.y;
  }
}

void Bloom::save(const std::string& path) {
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/bloom.xml";
  openFile(name);
  openElement("bloom", false);
  openElement("properties", true);
  writeFloat("bright_pass_offset", bright_pass_offset);
  writeFloat("bloom_threshold", bloom_threshold);
  writeInt("bloom_scale", bloom_scale);
  for (int i = 0; i < kLevels; ++i) {
    const BlurParams& p = blurParamsDownscale[i];
    writeInt(field(kGroups[i], "blur_kernel_size"), p.kernelSize);
    writeFloat(field(kGroups[i], "multiplier"), p.multiplier);
    writeFloat(field(kGroups[i], "rho"), p.rho);
    writeFloat(field(kGroups[i], "wheightScale"), p.weightScale);
  }
  for (int i = 0; i < kLevels; ++i) writeVector2(kMerges[i], D3DXVECTOR2(weightsMerge[i][0], weightsMerge[i][1]));
  closeElement();
  closeElement();
  closeFile();
}

// Draws source into destination through "tech_scale2x", with tap offsets along (dx, dy) in the
// source's texture coordinates. Unused tap slots stay zero, but the whole array is sent. With
// bloom_scale 3 the taps sit at -2, 0 and +2 texels.
void Bloom::scalePass(RenderTexture* source, RenderTexture* destination, float dx, float dy) {
  Effect* fx = postEffect();
  BloomHandles& h = bloomHandles();
  float w = 0, hh = 0;
  RenderTextureUtils::targetSize(source, &w, &hh);
  // bloom_scale taps placed symmetrically along the direction, two source texels apart:
  // the default two sit at -1 and +1.
  const int taps = std::clamp(bloom_scale, 1, RenderTextureUtils::kMaxTaps);
  float offsets[RenderTextureUtils::kMaxTaps][2] = {};
  for (int i = 0; i < taps; ++i) {
    const float t = float(2 * i - (taps - 1));
    offsets[i][0] = t * dx / w;
    offsets[i][1] = t * dy / hh;
  }
  fx->SetValue(h.offsets.get(fx), offsets, sizeof offsets);
  fx->SetTexture(h.hdrColor.get(fx), source->getTexture());
  fx->CommitChanges();
  drawIntoTarget(fx, h.techScale.get(fx), destination);
}

// Adds smaller, sampled with a half-texel shift of its own size, to larger with the two weights,
// and writes the sum into output, which is a third target so that neither input is drawn into
// while it is read.
void Bloom::merge(RenderTexture* smaller, RenderTexture* larger, const float weights[2], RenderTexture* output) {
  Effect* fx = postEffect();
  BloomHandles& h = bloomHandles();
  float w = 0, hh = 0;
  RenderTextureUtils::targetSize(smaller, &w, &hh);
  const float upscale[2] = {-0.5f / w, -0.5f / hh};
  fx->SetFloatArray(h.upscale.get(fx), upscale, 2);
  fx->SetFloatArray(h.weights.get(fx), weights, 2);
  fx->SetTexture(h.hdrColor.get(fx), smaller->getTexture());
  fx->SetTexture(h.hdrColor2.get(fx), larger->getTexture());
  fx->CommitChanges();
  drawIntoTarget(fx, h.techMerge.get(fx), output);
  // Unbinds the larger layer so it is not left bound when a later pass draws into it.
  fx->SetTexture(h.hdrColor2.get(fx), nullptr);
}

RenderTexture* Bloom::render(RenderTexture* bright) {
  Effect* fx = postEffect();
  // With no effect, no input, or no layer targets (before init or after reset), the bright picture
  // passes through unchanged.
  if (fx == nullptr || bright == nullptr || layers_[0][0].surface == nullptr) return bright;
  // Gives back the previous frame's pooled result before a new one is taken.
  endFrame();
  fx->SetFloat(bloomHandles().scale.get(fx), float(bloom_scale));
  RenderTextureUtils& utils = RenderTextureUtils::get();
  // Level 3 scales from level 2's unblurred picture; levels 1 and 2 from the picture above.
  // A bright picture already at the first level's size (the HDR stage draws it so) is
  // blurred as it is.
  RenderTexture* from = bright;
  for (int level = 0; level < kLevels; ++level) {
    RenderTexture* v = &layers_[level][0];
    RenderTexture* hz = &layers_[level][1];
    if (level == 0 && bright->width == hz->width && bright->height == hz->height) {
      utils.blur(bright, &layers_[level][2], blurParamsDownscale[level]);
      from = &layers_[level][2];
      continue;
    }
    scalePass(from, v, 0.0f, 1.0f);
    scalePass(v, hz, 1.0f, 0.0f);
    utils.blur(hz, &layers_[level][2], blurParamsDownscale[level]);
    // Level 0 passes its blurred layer on to the next level, while level 1 passes its scaled but
    // unblurred one.
    from = level == 0 ? &layers_[level][2] : hz;
  }
  // A layer cannot be read while drawn into, so each merge writes the level's other target
  // of the same size: level 2's scaled picture (level 3 has read it), then level 1's.
  merge(&layers_[2][2], &layers_[1][2], weightsMerge[2], &layers_[1][1]);
  merge(&layers_[1][1], &layers_[0][2], weightsMerge[1], &layers_[0][1]);
  int w = 0, h = 0;
  targetSizeOf(bright, &w, &h);
  // The result matches the bright picture's format and size (or the configured screen size when it
  // has none), since the last merge adds onto it.
  merged_ = utils.getTemporaryTarget(bright->format, w, h);
  if (merged_ == nullptr) {
    Log::errorOnce("bloom-pool", "bloom: no temporary %dx%d target left in the pool; the last merge is skipped", w,
                   h);
    return bright;
  }
  merge(&layers_[0][1], bright, weightsMerge[0], merged_);
  return merged_;
}

// Clearing the pointer makes a second call do nothing.
void Bloom::endFrame() {
  if (merged_ != nullptr) RenderTextureUtils::get().releaseTemporaryTarget(merged_);
  merged_ = nullptr;
}
