#pragma once
// Screen-space ambient occlusion from the G-buffer: a hemisphere kernel of sample
// vectors around each normal, turned per pixel by a tiled noise texture, counts the
// samples hidden behind the stored depth. The deferred renderer asks for it after
// its G-buffer pass when the graphic quality is above 1; the HDR stage binds the
// result every frame (white, no occlusion, when it was not generated). Drawn at half the
// screen's size, the size of the shadow picture that carries it.
// Settings and kernel: data/render/ssao.xml.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/render/RenderTexture.h"

class Texture;

class SSAO : public SerializerWrapper {
 public:
  /// Kernel entries the arrays hold.
  static constexpr int kMaxKernel = 36;

  /// Leaves the properties registry.
  ~SSAO() override;
  /// Nothing when loaded; else the values of the table, the screen-size result filled white,
  /// data/render/ssao.xml, the noise texture "dssdo_noise", registry "ssao", loaded.
  void init();
  /// Draws this frame's occlusion and returns the result target (unchanged when the pool had
  /// no work target to give).
  RenderTexture* generate();
  /// The occlusion picture.
  RenderTexture* getResult() { return &result_; }
  /// Releases the result and clears the loaded flag.
  void reset();
  /// Whether init has run since the last reset.
  bool isSsaoLoaded() const { return ssaoLoaded_; }
  /// A new kernel of kernelSize entries: hemisphere vectors gathering towards the centre.
  void generateKernel();

  /// "properties" restarts the kernel; each "kernel" element adds an entry (the first 36 are kept).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <ssao> with "properties" and one "kernel" per entry, and the binary data/render/ssao.kernel
  /// beside it (kernelSize, then x y z per entry, 4-byte little-endian floats).
  void save(const std::string& path) override;

  float ssao_radius = 1.5f;        ///< world units the kernel reaches
  float ssao_power = 2.0f;         ///< exponent of the unoccluded share
  float lastKernelSize = 16.0f;    ///< size of the kernel last generated
  float kernelSize = 16.0f;        ///< kernel entries in use
  float kernel[kMaxKernel][3] = {};      ///< sample vectors (z along the normal)
  float kernelWeights[kMaxKernel] = {};  ///< one weight per vector
  float noisewh = 4.0f;            ///< pixels between repeats of the noise texture

 private:
  bool ssaoLoaded_ = false;
  Texture* noise_ = nullptr;
  RenderTexture result_;
};
