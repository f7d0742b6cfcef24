/*
 * Provides the shared blur and down-sampling passes for the post-process effects, plus a small
 * pool of temporary render targets those passes draw through. Settings load from one file into a
 * Gaussian set, a bilateral set and two texel-offset sets. blur builds a separable kernel, draws
 * horizontally into a pooled temporary and vertically into the destination, then hands the
 * temporary back. The pool creates at most kPoolSize textures, and free and inUse are slot arrays
 * of pointers into it.
 */
#include "game/postprocess/RenderTextureUtils.h"

#include <algorithm>
#include <cmath>

#include "game/core/Config.h"
#include "game/core/Log.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/GraphicsDevice.h"

namespace {
struct UtilsHandles {
  EffectHandle offsets{"sample_offsets"}, weights{"sample_weights"}, kernelSize{"blur_kernel_size"},
      hdrColor{"texture_hdr_color"}, closeness{"closenessScale"}, objectType{"objectTypeFactor"};
  EffectHandle gaussian{"tech_gaussian_blur", true}, bilateral{"tech_bilateral_blur", true},
      blur2x2{"tech_blur2x2", true}, blur4x4{"tech_blur4x4", true};
};
UtilsHandles& utilsHandles() {
  static UtilsHandles h;
  return h;
}

// The blur and down-sampling techniques the game names are cached; any other name
// from a settings file is looked up as it comes.
D3DXHANDLE techniqueHandle(Effect* fx, const std::string& name) {
  UtilsHandles& h = utilsHandles();
  for (EffectHandle* known : {&h.gaussian, &h.bilateral, &h.blur2x2, &h.blur4x4})
    if (name == known->name()) return known->get(fx);
  return fx->GetTechniqueByName(name.c_str());
}

// With a null destination nothing is begun or ended, so the pass draws into the target already
// bound.
void drawInto(Effect* fx, D3DXHANDLE technique, RenderTexture* destination) {
  int w = 0, h = 0;
  targetSizeOf(destination, &w, &h);
  if (destination != nullptr) destination->begin();
  drawFullScreen(fx, technique, w, h);
  if (destination != nullptr) destination->end();
}
}  // namespace

RenderTextureUtils& RenderTextureUtils::get() {
  static RenderTextureUtils* const instance = new RenderTextureUtils;  // never destroyed: see Singleton.h
  return *instance;
}

// closenessScale starts at 500 here, but a loaded file without that attribute sets it to 1000.
RenderTextureUtils::RenderTextureUtils() {
  bilateral.closenessScale = 500.0f;
  texel2x2.technique = "tech_blur2x2";
  texel4x4.technique = "tech_blur4x4";
}

RenderTextureUtils::~RenderTextureUtils() {
  // Without a device the textures are already gone with it.
  if (d3dDevice != nullptr) releaseDeviceResources();
}

bool RenderTextureUtils::load() { return SerializerWrapper::load("data/render/utils.xml"); }

// Missing Gaussian attributes keep their current values, while the bilateral and texel sets fall
// back to fixed defaults. The texel sets' technique names are not read and keep the constructor's
// values.
void RenderTextureUtils::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  gaussianParams.rho = atts.getFloat("rho", gaussianParams.rho);
  gaussianParams.weightScale = atts.getFloat("wheightScale", gaussianParams.weightScale);
  gaussianParams.multiplier = atts.getFloat("multiplier", gaussianParams.multiplier);
  gaussianParams.kernelSize = atts.getInt("blur_kernel_size", gaussianParams.kernelSize);
  gaussianParams.technique = atts.getString("technique", "tech_gaussian_blur");
  bilateral.rho = atts.getFloat("bilateral_rho", 4.0f);
  bilateral.weightScale = atts.getFloat("bilateral_wheightScale", 2.0f);
  bilateral.multiplier = atts.getFloat("bilateral_multiplier", 1.0f);
  bilateral.closenessScale = atts.getFloat("closenessScale", 1000.0f);
  bilateral.objectTypeFactor = atts.getFloat("objectTypeFactor", 1.0f);
  // One "technique" attribute names the technique of both sets.
  bilateral.technique = atts.getString("technique", "tech_bilateral_blur");
  texel2x2.texelOffsetX = atts.getFloat("texelOffset2x2_x", 0.5f);
  texel2x2.texelOffsetY = atts.getFloat("texelOffset2x2_y", 0.5f);
  texel4x4.texelOffsetX = atts.getFloat("texelOffset4x4_x", 0.5f);
  texel4x4.texelOffsetY = atts.getFloat("texelOffset4x4_y", 0.5f);
}

// Writes the same attribute names onStartElement reads, inside a render_utils element. The single
// technique attribute written is the Gaussian one, so after a reload the bilateral set takes it
// too.
void RenderTextureUtils::save(const std::string& path) {
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/utils.xml";
  openFile(name);
  openElement("render_utils", false);
  openElement("properties", true);
  writeFloat("rho", gaussianParams.rho);
  writeFloat("wheightScale", gaussianParams.weightScale);
  writeFloat("multiplier", gaussianParams.multiplier);
  writeInt("blur_kernel_size", gaussianParams.kernelSize);
  writeString("technique", gaussianParams.technique);
  writeFloat("bilateral_rho", bilateral.rho);
  writeFloat("bilateral_wheightScale", bilateral.weightScale);
  writeFloat("bilateral_multiplier", bilateral.multiplier);
  writeFloat("closenessScale", bilateral.closenessScale);
  writeFloat("objectTypeFactor", bilateral.objectTypeFactor);
  writeFloat("texelOffset2x2_x", texel2x2.texelOffsetX);
  writeFloat("texelOffset2x2_y", texel2x2.texelOffsetY);
  writeFloat("texelOffset4x4_x", texel4x4.texelOffsetX);
  writeFloat("texelOffset4x4_y", texel4x4.texelOffsetY);
  closeElement();
  closeElement();
  closeFile();
}

void RenderTextureUtils::targetSize(const RenderTexture* target, float* width, float* height) {
  int w = 0, h = 0;
  targetSizeOf(target, &w, &h);
  *width = float(w);
  *height = float(h);
}

// Computes 1/sqrt(2π·rho²) · exp(-(x²+y²)/(2·rho²)). Example: rho 2 at the centre gives
// 1/sqrt(25.13) ≈ 0.199.
float RenderTextureUtils::gaussian(float x, float y, float rho) {
  const float g = 1.0f / std::sqrt(6.2831855f * rho * rho);
  return g * std::exp(-(x * x + y * y) / (2.0f * rho * rho));
}

// A size of 0 or less becomes 1, which leaves only the centre tap.
int RenderTextureUtils::clampedKernelSize(int kernelSize) { return std::clamp(kernelSize, 1, kMaxKernelSize); }

// Tap 0 is the centre, with no offset and a weight from a fixed rho of 2 rather than p.rho. Taps i
// and i+1 form a pair at ±i steps of (dx, dy), both shifted by the texel offset and divided by the
// size into texture coordinates. Example: with dx 1, w 512 and offset 0.5, tap 1 is at 1.5/512,
// tap 2 at -0.5/512, tap 3 at 3.5/512 and tap 4 at -2.5/512.
void RenderTextureUtils::computeKernel(float w, float h, float dx, float dy, const BlurParams& p, BlurKernel* out) {
  *out = BlurKernel();
  // A size from a file beyond 15 would run the last pair past the 16 taps.
  const int size = clampedKernelSize(p.kernelSize);
  out->weights[0] = gaussian(0.0f, 0.0f, 2.0f);
  int written = 1;
  for (int i = 1; i < size; i += 2) {
    const float fi = float(i);
    out->offsets[i][0] = (fi * dx + p.texelOffsetX) / w;
    out->offsets[i][1] = (fi * dy + p.texelOffsetY) / h;
    out->offsets[i + 1][0] = (p.texelOffsetX - fi * dx) / w;
    out->offsets[i + 1][1] = (p.texelOffsetY - fi * dy) / h;
    out->weights[i] = out->weights[i + 1] = gaussian(fi, 0.0f, p.rho) * p.weightScale;
    written = i + 2;
  }
  // For an odd size the weights end up summing to p.multiplier. Example: size 3 sums the centre
  // and one pair, then divides each of the three by that sum.
  float sum = 0.0f;
  for (int k = 0; k < written; ++k) sum += out->weights[k];
  for (int k = 0; k < size; ++k) out->weights[k] = out->weights[k] / sum * p.multiplier;
}

// Sixteen taps on a 4x4 grid run from -2 to +1 texels plus the texel offset. With offset 0.5 they
// fall at -1.5, -0.5, 0.5 and 1.5 on each axis.
void RenderTextureUtils::offsets4x4(float w, float h, float ox, float oy, float out[16][2]) {
  int k = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x, ++k) {
      out[k][0] = (ox + float(x) - 2.0f) / w;
      out[k][1] = (oy + float(y) - 2.0f) / h;
    }
}

// Only four taps are set, at -1 and 0 texels plus the offset. The other twelve are zeroed because
// the whole 16-entry array is uploaded.
void RenderTextureUtils::offsets2x2(float w, float h, float ox, float oy, float out[16][2]) {
  for (int k = 0; k < 16; ++k) out[k][0] = out[k][1] = 0.0f;
  int k = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x, ++k) {
      out[k][0] = (ox + float(x) - 1.0f) / w;
      out[k][1] = (oy + float(y) - 1.0f) / h;
    }
}

// Offsets are measured in the source's texels because the taps read the source. The technique
// comes from the offset set, for example tech_blur4x4 for texel4x4.
void RenderTextureUtils::downsample(RenderTexture* source, RenderTexture* destination, const TexelOffsetParams& params,
                                    bool fourByFour) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr) return;
  UtilsHandles& h = utilsHandles();
  float w = 0, hh = 0, offsets[16][2];
  targetSize(source, &w, &hh);
  if (fourByFour)
    offsets4x4(w, hh, params.texelOffsetX, params.texelOffsetY, offsets);
  else
    offsets2x2(w, hh, params.texelOffsetX, params.texelOffsetY, offsets);
  fx->SetValue(h.offsets.get(fx), offsets, sizeof offsets);
  fx->SetTexture(h.hdrColor.get(fx), source->getTexture());
  fx->CommitChanges();
  drawInto(fx, techniqueHandle(fx, params.technique), destination);
}

void RenderTextureUtils::downsampleWith4x4(RenderTexture* source, RenderTexture* destination,
                                           const TexelOffsetParams& params) {
  downsample(source, destination, params, true);
}

void RenderTextureUtils::downsampleWith2x2(RenderTexture* source, RenderTexture* destination,
                                           const TexelOffsetParams& params) {
  downsample(source, destination, params, false);
}

// Draws a separable blur in two passes. The horizontal pass goes from the source into a temporary
// of the destination's size, with offsets in source texels. The vertical pass goes from that
// temporary into the destination, with offsets in destination texels. spacing sets the tap step in
// each pass.
bool RenderTextureUtils::blur(RenderTexture* source, RenderTexture* destination, const BlurParams& p, float spacing) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr) return false;
  UtilsHandles& h = utilsHandles();
  fx->SetInt(h.kernelSize.get(fx), clampedKernelSize(p.kernelSize));

  float sw = 0, sh = 0, dw = 0, dh = 0;
  targetSize(source, &sw, &sh);
  targetSize(destination, &dw, &dh);
  // An 8-bit picture blurs through an 8-bit intermediate: half the bytes, and the driver's
  // fast path for filtering it.
  const D3DFORMAT format = destination != nullptr && destination->format == D3DFMT_A8R8G8B8 ? D3DFMT_A8R8G8B8
                                                                                             : D3DFMT_A16B16G16R16F;
  RenderTexture* temp = getTemporaryTarget(format, int(dw), int(dh));
  // When the pool is exhausted the blur is skipped, and returning false tells the caller the
  // destination was not written.
  if (temp == nullptr) {
    Log::errorOnce("blur-pool", "blur: no temporary %dx%d target left in the pool; the blur pass is skipped",
                   int(dw), int(dh));
    return false;
  }
  const D3DXHANDLE technique = techniqueHandle(fx, p.technique);
  BlurKernel k;
  computeKernel(sw, sh, spacing, 0.0f, p, &k);
  fx->SetValue(h.offsets.get(fx), k.offsets, sizeof k.offsets);
  fx->SetValue(h.weights.get(fx), k.weights, sizeof k.weights);
  fx->SetTexture(h.hdrColor.get(fx), source->getTexture());
  fx->CommitChanges();
  drawInto(fx, technique, temp);

  computeKernel(dw, dh, 0.0f, spacing, p, &k);
  fx->SetValue(h.offsets.get(fx), k.offsets, sizeof k.offsets);
  fx->SetValue(h.weights.get(fx), k.weights, sizeof k.weights);
  fx->SetTexture(h.hdrColor.get(fx), temp->getTexture());
  fx->CommitChanges();
  drawInto(fx, technique, destination);
  // Unbinds the temporary from the effect before the pool can hand it out again.
  fx->SetTexture(h.hdrColor.get(fx), nullptr);
  releaseTemporaryTarget(temp);
  return true;
}

// Sets the two bilateral terms, then runs the same two-pass blur with this set passed on as blur
// parameters. With no effect nothing is set and false is returned.
bool RenderTextureUtils::bilateralBlur(RenderTexture* source, RenderTexture* destination, const BilateralParams& p,
                                       float spacing) {
  Effect* fx = postEffect();
  if (fx == nullptr) return false;
  UtilsHandles& h = utilsHandles();
  fx->SetFloat(h.closeness.get(fx), p.closenessScale);
  fx->SetFloat(h.objectType.get(fx), p.objectTypeFactor);
  return blur(source, destination, p, spacing);
}

// Records t in the first empty in-use slot. getTemporaryTarget's count check ensures such a slot
// exists.
void RenderTextureUtils::handOut(RenderTexture* t) {
  for (RenderTexture*& slot : inUse)
    if (slot == nullptr) {
      slot = t;
      ++inUseCount;
      return;
    }
}

// A negative width or height takes that dimension from targetSizeOf(nullptr). A free target of the
// same format and size is reused first; otherwise the next unused pool entry is created. Created
// entries are only destroyed by releaseDeviceResources, so once all kPoolSize exist a new size or
// format returns null.
RenderTexture* RenderTextureUtils::getTemporaryTarget(D3DFORMAT format, int width, int height) {
  if (inUseCount >= kPoolSize) return nullptr;
  int w = width, h = height;
  if (w < 0 || h < 0) {
    int sw = 0, sh = 0;
    targetSizeOf(nullptr, &sw, &sh);
    if (w < 0) w = sw;
    if (h < 0) h = sh;
  }
  for (RenderTexture*& slot : free) {
    if (slot != nullptr && slot->format == format && slot->width == w && slot->height == h) {
      RenderTexture* t = slot;
      slot = nullptr;
      --freeCount;
      handOut(t);
      return t;
    }
  }
  if (createdCount >= kPoolSize) return nullptr;
  RenderTexture* t = &pool[createdCount];
  // On failure createdCount stays the same, so the next call tries this same entry again.
  if (!t->create(w, h, format, D3DFMT_UNKNOWN)) {
    t->release();
    return nullptr;
  }
  ++createdCount;
  handOut(t);
  return t;
}

// Accepts only a target currently handed out. A second release of the same pointer finds no in-use
// slot and returns false.
bool RenderTextureUtils::releaseTemporaryTarget(RenderTexture* target) {
  if (target == nullptr) return false;
  for (RenderTexture*& slot : inUse) {
    if (slot != target) continue;
    slot = nullptr;
    --inUseCount;
    for (RenderTexture*& f : free)
      if (f == nullptr) {
        f = target;
        ++freeCount;
        break;
      }
    return true;
  }
  return false;
}

// Releases every pool texture and empties all slots, so callers must not keep a temporary across
// this call.
void RenderTextureUtils::releaseDeviceResources() {
  for (RenderTexture& t : pool) t.release();
  for (int i = 0; i < kPoolSize; ++i) inUse[i] = free[i] = nullptr;
  createdCount = inUseCount = freeCount = 0;
}
