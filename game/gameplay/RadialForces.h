#pragma once
// The smash's shock wave through the vegetation: the centre of the last smash
// and the wave's current strength, shaped over the wave by the curve
// "smashForceInTime" and handed to the vegetation shader as "radialForce".
#include <string>

#include "game/core/Component.h"
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/core/Vector3.h"
#include "game/effects/EffectTargets.h"

class RadialForces : public Component, public SerializerWrapper, public ISmashWave {
 public:
  RadialForces() = default;
  /// Leaves the gameplay list and the properties registry.
  ~RadialForces() override;

  /// Built-in wave, the tuning file, the curve reset, the wave at rest; registers as "RadialForces"
  /// and joins the gameplay list (the render-effect facade starts the waves on "smash").
  void init() override;
  /// Advances the wave by the scaled frame delta, evaluates the curve and hands it to the shader.
  void update() override;
  /// Starts a wave at the position (a new smash restarts the wave from its beginning).
  void startSmash(const Vector3& position) override;
  /// Sets the shared effect's float4 "radialForce": centre x, y, z and the current strength.
  void setEffectParams() override;
  /// The wave's current strength.
  float getStrength() const { return smashForceInTime.value; }

  /// "properties": smashDuration, entityForceThreshold and the curve "smashForceInTime".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;
  /// Writes "vegetation_movement" with one "properties" element into the file (the one read when name is empty).
  void save(const std::string& name) override;
  /// A file that does not read leaves the built-in wave for what it did not give.
  std::string faultFallback() const override { return "the built-in wave stays"; }

  Vector3 centre;                ///< Where the last smash was.
  TimeCurve smashForceInTime;    ///< The wave's strength over its normalised time.
  Fader waveFader;               ///< The wave's normalised time, 0 to 1 over smashDuration.
  float smashDuration = 1.6f;    ///< Seconds of a wave (scaled game time).
  float entityForceThreshold = 0.26f;  ///< Kept with the file; nothing reads it.

  /// The tuning file.
  static const char* const kFile;
};
