#pragma once
// The single-pass anti-aliasing alternative to SMAA: copies the picture to the bound
// target, blending pixels of high luma contrast across their edge ("tech_fxaa").
#include "game/core/SerializerWrapper.h"
#include "game/postprocess/IPostProcessComp.h"

class FXAA : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Defaults: skipAcceleartion 1, searchThreshold 0.25.
  FXAA() = default;
  /// Leaves the properties registry.
  ~FXAA() override;
  /// Loads data/render/fxaa.xml and registers as "fxaa"; the size is not used.
  void init(float width, float height);
  /// "texture_diffuse" = source, then "tech_fxaa" into the bound target; true when drawn.
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;
  using IPostProcessComp::init;

  /// Reads "skipAcceleartion" (fraction dropped) and "searchThreshold" from every "properties" element.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <fxaa><properties .../></fxaa> to path, the stored name or data/render/fxaa.xml.
  void save(const std::string& path) override;

  int skipAcceleartion = 1;      ///< read and written; the pass does not use it
  float searchThreshold = 0.25f; ///< read and written; the pass does not use it
};
