/*
 * Produces the ambient-occlusion picture. init sets defaults, creates a white result at half the
 * configured screen size, and loads settings and kernel from data/render/ssao.xml through
 * onStartElement. generate clamps the kernel size and calls generateKernel when that size differs
 * from the last one generated. It then uploads kernel, weights, radius, power, projection and
 * noise to the post effect, draws the raw occlusion into a pooled target of the result's size, and
 * filters it into the result with the 4x4 down-sampling pass. save writes the settings both as XML
 * and as a binary kernel file.
 */
#include "game/postprocess/SSAO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Log.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/RandomGenerator.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/RenderManager.h"
#include "game/render/TextureManager.h"

namespace {
// Handles of the effect's parameters and technique by name, resolved through get(fx); the static
// in ssaoHandles builds one shared set on its first call.
struct SsaoHandles {
  EffectHandle noise{"texture_ssao_noise"}, kernel{"kernel_ssao"}, weights{"kernel_ssao_w"}, radius{"ssao_radius"},
      power{"ssao_power"}, proj{"proj"}, noisewh{"noisewh"}, kernelSize{"kernelSize"},
      tech{"tech_generate_ssao", true};
};
SsaoHandles& ssaoHandles() {
  static SsaoHandles h;
  return h;
}
struct V3 {
  float x, y, z;
};

// Writes the float's raw bits low byte first, so the binary file is little-endian on any host:
// 1.0f (bits 0x3F800000) gives the bytes 00 00 80 3F.
void putFloat(std::FILE* f, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const unsigned char b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  std::fwrite(b, 1, 4, f);
}
}  // namespace

SSAO::~SSAO() { PropertiesRegistry::get().remove(this); }

void SSAO::init() {
  // A second call before reset keeps the current settings, kernel and result.
  if (ssaoLoaded_) return;
  ssao_radius = 1.5f;
  ssao_power = 2.0f;
  // Both counts start equal, so generate regenerates only when the file changes the count. A file
  // with 16 kernel entries keeps them; one with 8 gets a random kernel of 8 on the first generate.
  lastKernelSize = kernelSize = 16.0f;
  std::memset(kernel, 0, sizeof kernel);
  std::memset(kernelWeights, 0, sizeof kernelWeights);
  noisewh = 4.0f;
  const Config& cfg = Config::get();
  // A 1280x720 screen gives a 640x360 result. When the resolution is not positive or creation
  // fails, result_ has no surface and generate returns it undrawn.
  result_.release();
  // The occlusion is soft and read by the half-size shadow picture: it is drawn at that size.
  if (cfg.x_res > 0 && cfg.y_res > 0 &&
      result_.create(std::max(cfg.x_res / 2, 1), std::max(cfg.y_res / 2, 1), D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN))
    result_.clearToColor(0xFFFFFFFFu);
  // Loaded after the defaults, so attributes the file omits keep them.
  SerializerWrapper::load("data/render/ssao.xml");
  noise_ = TextureManager::get().getTexture("dssdo_noise", true);
  PropertiesRegistry::get().add("ssao", this);
  ssaoLoaded_ = true;
}

void SSAO::reset() {
  result_.release();
  ssaoLoaded_ = false;
}

void SSAO::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "properties") {
    ssao_radius = atts.getFloat("ssao_radius", ssao_radius);
    ssao_power = atts.getFloat("ssao_power", ssao_power);
    // Zeroing the count makes the kernel elements that follow fill from entry 0, replacing the
    // kernel rather than appending to it.
    kernelSize = 0.0f;
  } else if (elem == "kernel") {
    const int n = int(kernelSize);
    // Entries beyond kMaxKernel are dropped, with one logged error per file name, and kernelSize
    // stays at 36.
    if (n >= kMaxKernel) {
      Log::errorOnce("ssao-kernel:" + fileName, "ssao %s: more than %d \"kernel\" elements; the first %d are kept",
                     fileName.c_str(), kMaxKernel, kMaxKernel);
      return;
    }
    const V3 v = atts.getVector3("kernel", V3{0.0f, 0.0f, 0.0f});
    kernel[n][0] = v.x, kernel[n][1] = v.y, kernel[n][2] = v.z;
    kernelSize = float(n + 1);
  }
}

void SSAO::save(const std::string& path) {
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/ssao.xml";
  // kernelSize itself is written unclamped, but at most kMaxKernel entries follow it in both
  // files.
  const int n = std::clamp(int(kernelSize), 0, kMaxKernel);
  openFile(name);
  openElement("ssao", false);
  openElement("properties", true);
  writeFloat("ssao_radius", ssao_radius);
  writeFloat("ssao_power", ssao_power);
  writeFloat("kernelSize", kernelSize);
  closeElement();
  for (int i = 0; i < n; ++i) {
    openElement("kernel", true);
    writeVector3("kernel", V3{kernel[i][0], kernel[i][1], kernel[i][2]});
    closeElement();
  }
  closeElement();
  closeFile();
  // The binary copy sits beside the text file under the fixed name.
  const size_t slash = name.find_last_of('/');
  // For data/render/ssao.xml the last slash is at index 11, giving data/render/ssao.kernel. A name
  // without a slash puts ssao.kernel in the working directory.
  const std::string binary = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "ssao.kernel";
  // Written to a .tmp file and then renamed, so a failed write leaves the previous ssao.kernel
  // untouched.
  const std::string tmp = binary + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    Log::error("ssao: cannot write %s", binary.c_str());
    return;
  }
  putFloat(f, kernelSize);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) putFloat(f, kernel[i][k]);
  const bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(tmp.c_str(), binary.c_str()) != 0) Log::error("ssao: cannot write %s", binary.c_str());
}

void SSAO::generateKernel() {
  const int n = std::clamp(int(kernelSize), 0, kMaxKernel);
  RandomGenerator rng = RandomGenerator::get();
  for (int i = 0; i < n; ++i) {
    float v[3];
    v[0] = rng.range(-1.0f, 1.0f);
    v[1] = rng.range(-1.0f, 1.0f);
    v[2] = rng.range(0.0f, 1.0f);
    // v lies in the upper half (z at least 0) and is normalised; an all-zero draw stays zero.
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)
      for (float& c : v) c /= len;
    // Entries gather near the centre: the first has length 0.1, the last nearly 1.
    const float s = (float(i) / kernelSize) * (float(i) / kernelSize);
    // scale is 0.1 + 0.9 (i/kernelSize)^2. With 16 entries, i = 8 gives 0.325 and weight 0.675,
    // and i = 15 gives about 0.891 and weight about 0.109.
    const float scale = s + (1.0f - s) * 0.1f;
    for (int k = 0; k < 3; ++k) kernel[i][k] = v[k] * scale;
    kernelWeights[i] = 1.0f - scale;
  }
}

RenderTexture* SSAO::generate() {
  Effect* fx = postEffect();
  // Without the effect or a result surface, the previous result (white after init) is returned.
  if (fx == nullptr || result_.surface == nullptr) return &result_;
  // Clamping before the compare means an out-of-range count triggers one regeneration: 40 becomes
  // 36, which then matches lastKernelSize on later frames.
  kernelSize = std::clamp(kernelSize, 0.0f, float(kMaxKernel));
  if (kernelSize != lastKernelSize) {
    lastKernelSize = kernelSize;
    generateKernel();
  }
  SsaoHandles& h = ssaoHandles();
  const int n = int(kernelSize);
  fx->SetTexture(h.noise.get(fx), noise_);
  // With no entries, the effect keeps whatever arrays were uploaded before.
  if (n > 0) {
    fx->SetFloatArray(h.kernel.get(fx), &kernel[0][0], UINT(n * 3));
    fx->SetFloatArray(h.weights.get(fx), kernelWeights, UINT(n));
  }
  fx->SetFloat(h.radius.get(fx), ssao_radius);
  fx->SetFloat(h.power.get(fx), ssao_power);
  const CameraComp* camera = RenderManager::get().getActiveCamera();
  // Without an active camera, the projection set on an earlier frame stays.
  if (camera != nullptr) fx->SetMatrix(h.proj.get(fx), &camera->projection);
  fx->SetFloat(h.noisewh.get(fx), noisewh);
  fx->SetFloat(h.kernelSize.get(fx), kernelSize);
  fx->CommitChanges();
  // The raw occlusion lives only until the filter below: a pooled target serves.
  RenderTextureUtils& utils = RenderTextureUtils::get();
  RenderTexture* work = utils.getTemporaryTarget(D3DFMT_A8R8G8B8, result_.width, result_.height);
  if (work == nullptr) {
    Log::errorOnce("ssao-pool", "ssao: no temporary %dx%d target left in the pool; the occlusion is not drawn",
                   result_.width, result_.height);
    return &result_;
  }
  // The pass writes every texel (the sky as unoccluded), so the pooled target is not cleared first.
  work->begin();
  drawFullScreen(fx, h.tech.get(fx), result_.width, result_.height);
  work->end();
  // work has result's size, so the 4x4 pass filters the raw occlusion into result rather than
  // shrinking it.
  utils.downsample4x4(work, &result_);
  // Handing work back lets the pool reuse it; a target never returned counts against the ten.
  utils.releaseTemporaryTarget(work);
  return &result_;
}
