#pragma once
// The glow around the bright parts of the frame: the HDR stage's bright target is
// scaled down in three levels (by bloom_scale along each axis per level), each level
// blurred, and the levels added back up into a bright picture the final pass reads.
// Also holds the bright pass's threshold and offset. Settings: data/render/bloom.xml.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/postprocess/RenderTextureUtils.h"

class Bloom : public SerializerWrapper {
 public:
  /// Levels of the layered bloom.
  static constexpr int kLevels = 3;

  /// Defaults of the table.
  Bloom();
  /// Leaves the properties registry.
  ~Bloom() override;
  /// Creates the nine layer targets for a width x height frame with the bloom_scale held now,
  /// then reads data/render/bloom.xml (a scale it sets sizes the layers at the next init),
  /// registers as "bloom" and marks loaded.
  void init(float width, float height);
  /// Blurs the bright picture at three scales and adds the layers up; returns the picture
  /// that holds the result (a pooled target to give back with endFrame, or bright itself
  /// when the pool had none: the merges then stop short of it).
  RenderTexture* render(RenderTexture* bright);
  /// Gives back the pooled result of the last render.
  void endFrame();
  /// Releases the layer targets and clears the loaded flag.
  void reset();
  /// Whether init has run since the last reset.
  bool isBloomLoaded() const { return bloomLoaded_; }
  /// Layer target of a level (0..2): 0 scaled vertically, 1 scaled both ways, 2 blurred.
  RenderTexture& layer(int level, int kind) { return layers_[level][kind]; }

  /// Reads "properties" (a missing attribute keeps the value held).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <bloom><properties .../></bloom> to path, the stored name or data/render/bloom.xml.
  void save(const std::string& path) override;

  int bloom_scale = 2;                      ///< reduction per level along each axis
  float bloom_threshold = 5.0f;             ///< exposed level below which nothing blooms ("bright_pass_threshold")
  float bright_pass_offset = 10.0f;         ///< compresses what passes the threshold into 0..1
  float weightsMerge[kLevels][2];           ///< (smaller layer, larger layer) weights of each merge
  BlurParams blurParamsDownscale[kLevels];  ///< the blur of each level

 private:
  void scalePass(RenderTexture* source, RenderTexture* destination, float dx, float dy);
  void merge(RenderTexture* smaller, RenderTexture* larger, const float weights[2], RenderTexture* output);

  bool bloomLoaded_ = false;
  RenderTexture layers_[kLevels][3];
  RenderTexture* merged_ = nullptr;
};
