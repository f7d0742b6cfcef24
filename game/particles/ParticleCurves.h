#pragma once
// The curve and value types of a particle system beside the shared time curve:
// the emitter's integer maximum, randomised values, and the curves a particle
// follows over its own life (keys over 0..1 of its life time).
#include <string>

#include "game/core/TimeCurve.h"
#include "game/core/Vector3.h"

class AttributeMap;
class SerializerWrapper;

/// The maximum-count curve: a time curve whose base and value are integers.
class IntTimeCurve : public TimeCurveKeys {
 public:
  /// Value = orVal when off; else the integer part of (the keyed strength at t x a randomised base).
  void evaluate(float t);
  /// Value = orVal, first segment, off when the strengths sum to 8, then evaluate(0).
  void reset();
  /// Reads orVal (truncated toward zero), random and keys 0 to 3 of the curve called name.
  void read(const AttributeMap& atts, const std::string& name, int orValDefault);
  /// Writes orVal, random and keys 0 to 3.
  void write(SerializerWrapper& out, const std::string& name) const;

  int orVal = 100;  ///< Base value.
  int value = 100;  ///< Result of the last evaluate or reset.
};

/// A base value with a random share, drawn again by randomize.
struct RandomValue {
  /// value = orVal x (1 - random x u).
  void randomize();
  /// Reads name.orVal and name.random.
  void read(const AttributeMap& atts, const std::string& name, float orValDefault);
  /// Writes name.orVal and name.random.
  void write(SerializerWrapper& out, const std::string& name) const;

  float orVal = 0.0f;   ///< Base value.
  float random = 0.0f;  ///< Random share 0..1.
  float value = 0.0f;   ///< Last drawn value.
};

/// The keys of a life curve as the particle system file carries them.
class LifeKeys : public TimeCurveKeys {
 public:
  /// Reads keys 0 to 3 from "perParticleLife.<name>..." attributes.
  void read(const AttributeMap& atts, const std::string& name);
  /// Writes keys 0 to 3 under "perParticleLife.<name>...".
  void write(SerializerWrapper& out, const std::string& name) const;
};

/// A float over a particle's life: base x the strength keyed at the life fraction.
class LifeCurve : public LifeKeys {
 public:
  /// value = base x the keyed strength at t (base when off).
  void evaluate(float t) { value = enabled ? base * strengthAt(t) : base; }
  /// value = base, first segment, off when the strengths sum to 8, then evaluate(0).
  void reset();

  float base = 0.0f;   ///< Set by the spawn.
  float value = 0.0f;  ///< Result of the last evaluate.
};

/// A vector over a particle's life: the same keyed factor on each component.
class LifeVectorCurve : public LifeKeys {
 public:
  /// value = base x the keyed strength at t (base when off).
  void evaluate(float t) {
    const float s = enabled ? strengthAt(t) : 1.0f;
    value = Vector3(base.x * s, base.y * s, base.z * s);
  }
  /// value = base, first segment, off when the strengths sum to 8, then evaluate(0).
  void reset();

  Vector3 base;   ///< Set by the spawn.
  Vector3 value;  ///< Result of the last evaluate.
};

/// A three-key RGB curve.
class ColorCurve {
 public:
  /// On, orVal white, value black, all colours white at times 0, 0.5, 1.
  ColorCurve();
  /// The same with value = c.
  explicit ColorCurve(const Vector3& c);
  /// First segment; off when every channel of the three colours sums to exactly 3; then evaluate(0).
  void reset();
  /// value = orVal x the colour interpolated at t (orVal when off).
  void evaluate(float t);

  bool enabled = true;
  Vector3 orVal;
  Vector3 value;
  Vector3 colors[3];
  float times[3];
  int segment = 0;
  float segmentLength = 0.5f;
  float segmentStart = 0.0f;
  float segmentEnd = 0.5f;
};
