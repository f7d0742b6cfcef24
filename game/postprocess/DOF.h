#pragma once
// Depth of field: a blurred copy of the HDR stage's picture, made and kept at a quarter
// of its size (the passes that blend it in read it filtered up),
// blended in by distance from the eye: sharp before minDistance, fully blurred from
// maxDistance on. Settings: data/render/dof.xml.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/postprocess/IPostProcessComp.h"
#include "game/postprocess/RenderTextureUtils.h"

class DOF : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Defaults of the table.
  DOF();
  /// Leaves the properties registry.
  ~DOF() override;
  /// Stores the size, creates the two quarter targets, registers as "dof", reads
  /// data/render/dof.xml and marks loaded.
  void init(int width, int height);
  /// init with the configured screen size.
  void init() override;
  /// Sends the distances, the factor and "texture_blured" (the quarter-size blurred copy).
  void setShaderParams();
  /// The blurred copy of picture; dofFactor steps towards 1.
  void generate(RenderTexture* picture);
  /// Blends picture and its blurred copy by depth ("tech_DOF") into output.
  void apply(RenderTexture* picture, RenderTexture* output);
  /// The same blend in place: the blurred copy laid over picture where it is out of focus
  /// (the HDR stage's working copy, which the particles after it are drawn into sharp).
  void blendInto(RenderTexture* picture);
  /// Draws nothing: the HDR stage runs it.
  bool render(RenderTexture*, RenderTexture*) override { return false; }
  using IPostProcessComp::render;
  /// Releases the targets it owns.
  void reset();
  /// Whether init has run.
  bool isDofLoaded() const { return dofLoaded_; }
  /// The blurred copy (a quarter of the picture's size).
  RenderTexture* getBlurred() { return &quarterB_; }

  /// Reads "properties": a missing attribute goes back to 5, 75, 250 and "tech_dof_generate".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <dof><properties .../></dof> to path, the stored name or data/render/dof.xml.
  void save(const std::string& path) override;

  int width = 0, height = 0;        ///< size at init
  float dofFactor = -1.0f;          ///< 0..1 share of the blur; rises by one each generation from -1
  float minDistance = 0.001f;       ///< world units: sharp up to here
  float maxDistance = 0.5f;         ///< world units: fully blurred from here
  float exponencialFactor = 100.0f; ///< how soon after minDistance the blur sets in
  BlurParams blur;                  ///< the quarter-size blur

 private:
  bool dofLoaded_ = false;
  bool blurred_ = false;  // this frame's generate made the blurred copy
  RenderTexture quarterA_, quarterB_;
};
