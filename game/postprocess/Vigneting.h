#pragma once
// The darkened, tinted border of the HDR stage's final pass: a colour and how fast the
// border gives way to it towards the corners, read from data/render/vigneting.xml.
// The final pass uses only its parameters; its own pass lays the border over a picture.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/postprocess/IPostProcessComp.h"

class Vigneting : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Leaves the properties registry.
  ~Vigneting() override;
  /// Reads data/render/vigneting.xml, registers as "vigneting", marks loaded; false when the file failed.
  bool load();
  using SerializerWrapper::load;
  /// The same as load; the stage holds it, the post-process map does not.
  void init() override { load(); }
  /// Whether load has run since the last reset.
  bool isVignetingLoaded() const { return vignetingLoaded_; }
  /// Forgets the loaded state (scene unload).
  void reset() { vignetingLoaded_ = false; }
  /// Sends "vigneting_color" and "vigneting_strenght".
  void setShaderParams();
  /// The border alone over source into the bound target ("tech_vignetting").
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;

  /// Reads "properties": a missing colour becomes black, a missing strength 2.5.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes <vigneting><properties .../></vigneting> to path, the stored name or data/render/vigneting.xml.
  void save(const std::string& path) override;

  float vigneting_color[3] = {103.0f / 255.0f, 14.0f / 255.0f, 14.0f / 255.0f};  ///< colour of the corners
  float vigneting_strenght = 2.5f;  ///< exponent of the distance from the centre: larger keeps more of the picture

 private:
  bool vignetingLoaded_ = false;
};
