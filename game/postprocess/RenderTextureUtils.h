#pragma once
// The toolbox of full-screen image operations the post-processing passes share:
// 4x4 and 2x2 down-sampling, a separable Gaussian blur whose kernel is computed on
// the processor, its bilateral variant, and a pool of temporary targets for the
// blur's intermediate pass. Settings come from data/render/utils.xml.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/render/RenderTexture.h"

/// Separable blur settings.
struct BlurParams {
  float rho = 4.0f;          ///< Gaussian deviation in texels
  float weightScale = 2.0f;  ///< multiplies each outer weight before normalisation
  float multiplier = 1.0f;   ///< multiplies every weight after normalisation
  int kernelSize = 7;        ///< taps, at most RenderTextureUtils::kMaxKernelSize
  float texelOffsetX = 0.0f; ///< added to every tap position, texels
  float texelOffsetY = 0.0f; ///< added to every tap position, texels
  std::string technique = "tech_gaussian_blur";  ///< technique drawn by both passes
};

/// A blur that keeps depth edges.
struct BilateralParams : BlurParams {
  float closenessScale = 500.0f;  ///< how fast a tap's weight falls with its depth difference
  float objectTypeFactor = 1.0f;  ///< weight taken from taps across a drawn/empty boundary
};

/// Down-sampling settings.
struct TexelOffsetParams {
  float texelOffsetX = 0.0f;  ///< texels
  float texelOffsetY = 0.0f;  ///< texels
  std::string technique;      ///< technique drawn
};

/// Taps of one blur pass: offsets in texture coordinates and weights.
struct BlurKernel {
  float offsets[16][2] = {};
  float weights[16] = {};
};

class RenderTextureUtils : public SerializerWrapper {
 public:
  /// Taps the arrays hold.
  static constexpr int kMaxTaps = 16;
  /// Largest kernel size: the last pair of taps may end one place beyond it.
  static constexpr int kMaxKernelSize = 15;
  /// Targets the pool can create.
  static constexpr int kPoolSize = 10;

  /// The instance, built on first use.
  static RenderTextureUtils& get();
  /// Defaults of the table, empty pool.
  RenderTextureUtils();
  /// Releases the pool's targets.
  ~RenderTextureUtils() override;

  /// Reads data/render/utils.xml.
  bool load();
  using SerializerWrapper::load;

  /// Width and height of a target, or the configured screen size for null.
  static void targetSize(const RenderTexture* target, float* width, float* height);
  /// Gaussian value exp(-(x^2 + y^2) / (2 rho^2)) / sqrt(2 pi rho^2), in single precision.
  static float gaussian(float x, float y, float rho);
  /// Kernel for a texture of w x h texels and a direction (dx, dy) in texels.
  /// kernelSize is clamped to 1..kMaxKernelSize first.
  static void computeKernel(float w, float h, float dx, float dy, const BlurParams& p, BlurKernel* out);
  /// The kernel size a blur with these settings uses (clamped to 1..kMaxKernelSize).
  static int clampedKernelSize(int kernelSize);
  /// Sixteen 4x4 offsets for a w x h texture.
  static void offsets4x4(float w, float h, float ox, float oy, float out[16][2]);
  /// Four 2x2 offsets for a w x h texture (the rest of the array is 0).
  static void offsets2x2(float w, float h, float ox, float oy, float out[16][2]);

  /// 4x4 down-sampling of source into destination (the bound target when null).
  void downsampleWith4x4(RenderTexture* source, RenderTexture* destination, const TexelOffsetParams& params);
  /// 2x2 down-sampling of source into destination.
  void downsampleWith2x2(RenderTexture* source, RenderTexture* destination, const TexelOffsetParams& params);
  /// downsampleWith4x4 with the settings' texel4x4.
  void downsample4x4(RenderTexture* source, RenderTexture* destination) { downsampleWith4x4(source, destination, texel4x4); }
  /// downsampleWith2x2 with the settings' texel2x2.
  void downsample2x2(RenderTexture* source, RenderTexture* destination) { downsampleWith2x2(source, destination, texel2x2); }
  /// Separable blur of source into destination (the bound target when null; may be source);
  /// spacing scales the distance between taps (in texels). False when skipped (no effect, or no
  /// temporary target could be had). The intermediate pass keeps the destination's format.
  bool blur(RenderTexture* source, RenderTexture* destination, const BlurParams& params, float spacing = 1.0f);
  /// "closenessScale" and "objectTypeFactor", then blur. Only red and green are blurred: blue and
  /// alpha are the first tap's, the source texel under the pixel when the kernel has no texel
  /// offset (the shadow scene keeps its depth there).
  bool bilateralBlur(RenderTexture* source, RenderTexture* destination, const BilateralParams& params,
                     float spacing = 1.0f);

  /// A pooled target of the format and size (negative: the screen's), or null when ten are out
  /// or the pool is full with none of that kind free.
  RenderTexture* getTemporaryTarget(D3DFORMAT format, int width, int height);
  /// Gives a pooled target back; true when it was handed out.
  bool releaseTemporaryTarget(RenderTexture* target);
  /// Targets created so far.
  int getCreatedCount() const { return createdCount; }
  /// Targets handed out now.
  int getInUseCount() const { return inUseCount; }
  /// Releases every pool target's texture (before the device goes); the pool is empty again.
  void releaseDeviceResources();

  /// Reads "properties" (see the table of attributes in the header's source).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <render_utils><properties .../></render_utils> to path, the stored name or data/render/utils.xml.
  void save(const std::string& path) override;

  BlurParams gaussianParams;     ///< "gaussian" of the file; no pass of the chain uses it yet
  BilateralParams bilateral;     ///< "bilateral" of the file; no pass of the chain uses it yet
  TexelOffsetParams texel2x2;    ///< 2x2 down-sampling
  TexelOffsetParams texel4x4;    ///< 4x4 down-sampling

 private:
  void handOut(RenderTexture* t);
  void downsample(RenderTexture* source, RenderTexture* destination, const TexelOffsetParams& params, bool fourByFour);

  RenderTexture pool[kPoolSize];
  int createdCount = 0;
  RenderTexture* inUse[kPoolSize] = {};
  int inUseCount = 0;
  RenderTexture* free[kPoolSize] = {};
  int freeCount = 0;
};
