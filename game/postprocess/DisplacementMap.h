#pragma once
// A ring around a point in the world that pushes the picture outward, driven by a
// displacement texture: the shock wave of a smash. Its radius and strength follow
// curves over a fader that advances with the frames it draws.
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/postprocess/IPostProcessComp.h"

class BaseTexture;

class DisplacementMap : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Defaults; no texture until init.
  DisplacementMap() = default;
  /// Leaves the properties registry.
  ~DisplacementMap() override;
  /// Registry "displacement_map", data/render/displacement_map.xml, the texture "displacement_map"
  /// (or the default texture), manager name "displacement_map".
  void init() override;
  /// Replays the ring from 0 over its own duration at the position (the duration argument is ignored).
  void start(float duration, const Vector3* position, const PostProcessParams* params) override;
  /// Nothing once the fader is at 1; otherwise advances, evaluates both curves and draws "tech_displacement_map".
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;
  /// The strength factor for the timer's scale: scaleFactorDefault at exactly 1, else scaleFactorSlowMotion.
  float scaleFactor() const;

  /// Reads "duration" (1.0 when missing), the two scale factors (kept when missing), the curves.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes one "properties" element to path, the stored name or data/render/displacement_map.xml.
  void save(const std::string& path) override;

  BaseTexture* texture = nullptr;     ///< the displacement texture (owned by the texture manager)
  float position[3] = {0, 0, 0};      ///< world centre of the ring
  TimeCurve radious;                  ///< ring radius (screen heights) over the normalised time
  TimeCurve strenght;                 ///< push strength over the normalised time
  Fader fader;                        ///< normalised time; 1 means finished
  float duration = 1.6f;              ///< seconds
  float scaleFactorSlowMotion = 1.0f; ///< strength factor while the timer is slowed
  float scaleFactorDefault = 1.0f;    ///< strength factor at normal speed
};
