#pragma once
// Morphological anti-aliasing in three passes: colour edges into an 8-bit target,
// blending weights from the edge lines and the area and search tables into a second
// one, then the picture blended with its neighbours into the bound target.
#include "game/core/SerializerWrapper.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/RenderTexture.h"

class Smaa : public SerializerWrapper {
 public:
  /// Defaults; nothing created.
  Smaa() = default;
  /// Leaves the properties registry (the textures go with releaseDeviceResources).
  ~Smaa() override;
  /// Screen size from the configuration, the two targets, the tables' textures (made once), registry "smaa".
  void init();
  /// Clears the stencil, then edge detection, blending weights and neighbourhood blending from source
  /// into target (the bound target when null). False when a target or the effect is missing.
  bool run(RenderTexture* source, RenderTexture* target);
  /// Releases the edges and blend targets; the tables' textures stay for the next level.
  void reset();
  /// Releases the targets and the tables' textures (before the device goes).
  void releaseDeviceResources();

  /// The tuning has no file; the values are kept.
  void onStartElement(const std::string&, const AttributeMap&) override {}
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Nothing is written: the values live in the code.
  void save(const std::string&) override {}

  /// The edges target (for tests).
  const RenderTexture& getEdges() const { return edges_; }
  /// The blending-weights target (for tests).
  const RenderTexture& getBlend() const { return blend_; }
  /// The area table's texture, or null.
  Texture* getAreaTexture() const { return areaTex_; }
  /// The search table's texture, or null.
  Texture* getSearchTexture() const { return searchTex_; }
  /// How many times the tables' textures were made since start (they are made once per device).
  int tableUploads() const { return tableUploads_; }

  int width = 0;                   ///< pixels, the screen's at init
  int height = 0;                  ///< pixels, the screen's at init
  float threshold = 0.1f;          ///< colour difference that makes an edge ("threshld")
  float cornerRounding = 0.25f;    ///< share of the blending kept at a real corner (1: rounded like a slope)
  float maxSearchSteps = 16.0f;    ///< two-texel steps of the edge search
  float maxSearchStepsDiag = 8.0f; ///< pixels searched each way along a diagonal run (0: none)
  int edgeDetectionMode = 1;       ///< 1: colour (the only mode used)

 private:
  bool makeTables();

  RenderTexture edges_, blend_;
  Texture* areaTex_ = nullptr;
  Texture* searchTex_ = nullptr;
  int tableUploads_ = 0;
};
