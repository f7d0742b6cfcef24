#pragma once
// Fog settings: a distance fog colour and intensity, a height fog colour and
// intensity, and the height below which the height fog gathers. Holders load it
// and hand its values to the shared effect before the passes that draw fog; its
// own pass ("tech_fog") fogs a picture with the depth of the G-buffer in use.
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/IPostProcessComp.h"

class Fog : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Defaults of the table, stem "fog".
  Fog() = default;
  /// Leaves the properties registry.
  ~Fog() override;
  /// Sets the stem: the file becomes data/render/<stem>.xml.
  void setName(const std::string& stem) { stem_ = stem; }
  /// The stem.
  const std::string& getName() const { return stem_; }
  /// Reads data/render/<stem>.xml, registers under the stem, marks loaded; false when the file failed.
  bool load();
  using SerializerWrapper::load;
  /// Whether load (or init) has run.
  bool isFogLoaded() const { return fogLoaded_; }
  /// The same as load; a fog never joins the post-process chain's map.
  void init() override;
  /// Sends "fog_intensity", "fog_intensity_y", "start_fog_ypos", "fog_color_h" and "fog_color_y".
  void setShaderParams();
  /// Fogs source into the bound target ("tech_fog"), sized as target (screen when null).
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;

  /// Makes the cube maps fog their faces with a Fog of their own.
  static void installCubeMapFog();

  /// Reads every "properties" element; a missing attribute goes back to its default.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes one "properties" element to path, the stored name, or data/render/<stem>.xml.
  void save(const std::string& path) override;

  float fog_color[3] = {146.0f / 255.0f, 144.0f / 255.0f, 87.0f / 255.0f};   ///< distance fog colour
  float fog_color_y[3] = {255.0f / 255.0f, 20.0f / 255.0f, 147.0f / 255.0f}; ///< height fog colour
  float fog_intensity = 0.02f;    ///< distance fog density per world unit
  float fog_intensity_y = 0.02f;  ///< height fog density per world unit
  float start_fog_ypos = 0.0f;    ///< world height below which the height fog gathers

 private:
  bool fogLoaded_ = false;
  std::string stem_ = "fog";
};
