#pragma once
// What the timed full-screen looks (BlackFadein, FinalWhiteFadein, CinematicPostProcess) share: a strength curve over the normalised time of
// a fader that runs from 0 to 1 over the effect's duration, a settings file
// data/render/<stem>.xml, registration under a fixed name, and a pass that costs
// nothing once the fade is over (the fader at exactly 1).
#include <string>

#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/postprocess/IPostProcessComp.h"

/// Seconds a fade of the screen moves on in this frame: the time the player waited (the timer's
/// frameTime), at least the frame delta, one frame counting at most half a second. Where frames
/// are slow the smoothed delta runs far behind the clock and would stretch a fade of a second
/// or two over half a minute of white or black; at normal frame rates both are the same.
float fadeStep();

class ScreenFade : public IPostProcessComp, public SerializerWrapper {
 public:
  /// Leaves the properties registry.
  ~ScreenFade() override;
  /// Registers in the properties registry, loads the file, registers with the manager under the name.
  void init() override;
  /// Replays the fade from 0 over the effect's own duration (the arguments are ignored) and activates.
  void start(float duration, const Vector3* position, const PostProcessParams* params) override;
  /// Nothing once the fader is at 1; otherwise advances it by step(), evaluates the curve and
  /// draws the look from source. True when it drew.
  bool render(RenderTexture* source, RenderTexture* target) override;
  using IPostProcessComp::render;

  /// Reads "duration" (1.0 when missing), the kind's own attributes and the curve "strenght".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing at element ends.
  void onEndElement(const std::string&) override {}
  /// Writes one "properties" element to path, the stored name or data/render/<stem>.xml.
  void save(const std::string& path) override;

  /// The name in the registry and the manager.
  const char* name() const { return name_; }

  TimeCurve strenght;  ///< opacity or strength over the normalised fade time
  Fader fader;         ///< normalised fade time; 1 means finished
  float duration;      ///< seconds from 0 to 1

 protected:
  /// A fade registered as name, reading data/render/<stem>.xml, lasting duration seconds.
  ScreenFade(const char* name, const char* stem, float duration);
  /// Replays the fade over the given seconds.
  void startFade(float seconds);
  /// Draws the look at the curve's value into the bound target of the target's size.
  virtual void draw(RenderTexture* source, RenderTexture* target, float strength) = 0;
  /// Seconds the fader moves on this frame: fadeStep() for the fades.
  virtual float step() const { return fadeStep(); }
  /// The kind's own attributes.
  virtual void readExtra(const AttributeMap&) {}
  /// Writes the kind's own attributes.
  virtual void writeExtra() {}

 private:
  const char* name_;
  const char* stem_;
};

/// A colour laid over the picture with the curve's value as opacity ("tech_color_fadein").
class ColorFade : public ScreenFade {
 public:
  float color[3];  ///< the fade colour

 protected:
  ColorFade(const char* name, float r, float g, float b) : ScreenFade(name, name, 999.0f), color{r, g, b} {}
  void draw(RenderTexture* source, RenderTexture* target, float strength) override;
};
