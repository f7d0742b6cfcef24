#pragma once
// Smears the picture outward from the player for a few seconds of game time after a
// start; the strength follows a fade curve over that time. Runs on wall-clock game
// time: it ends rblur_maxTime seconds after its start whether or not frames were drawn.
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/postprocess/IPostProcessComp.h"

class RadialBlur : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Defaults; the fade curve rises to 1 at 0.15 and falls to 0 at 1.
  RadialBlur();
  /// Leaves the properties registry.
  ~RadialBlur() override;
  /// Registers with the manager under the owner's name and in the registry as "edit_radial_blur"
  /// (no file is read: the defaults are the values used).
  void init() override;
  /// Restarts at the current game time from the position (the duration and map are ignored).
  void start(float duration, const Vector3* position, const PostProcessParams* params) override;
  /// Nothing once rblur_maxTime has passed or while the blur has no strength (its fade, intensity
  /// or strength at 0); otherwise follows the player and draws "tech_radial_blur".
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;

  /// Reads "rblur_maxTime", "rblur_intensity" and "rblur_strength" (defaults 3, 1, 1).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes the three values to path, the stored name or data/render/radial_blur.xml.
  void save(const std::string& path) override;

  float rblur_start_time = 0.0f;  ///< game seconds of the last start
  float rblur_maxTime = 3.0f;     ///< seconds the blur lasts
  float rblur_intensity = 1.0f;   ///< blend of the smeared picture
  float rblur_strength = 1.0f;    ///< length of the smear
  float rblur_position[3] = {0, 0, 0};  ///< world centre
  TimeCurve rad_blur_fade;        ///< strength over the normalised time
};
