#pragma once
// The keyed curve of the tuning files: a base value times a random factor
// times a strength interpolated between up to eight (time, strength) keys,
// evaluated at a time its owner supplies (as a rule 0..1 over some effect's
// run). A value type: owners embed it, read it from and write it to their own
// XML element, reset it when their run starts and evaluate it every frame.
#include <string>

#include "game/core/Vector3.h"

class AttributeMap;
class SerializerWrapper;

/// The keys and the forward-only segment walk shared by the scalar and vector curves.
class TimeCurveKeys {
 public:
  /// One key of the curve.
  struct Key {
    float time;
    float strength;
  };
  static constexpr int kKeys = 8;

  /// Keys at times 0, 0.5, then 1.0 for the rest, every strength 1.
  TimeCurveKeys();

  bool enabled = true;  ///< When false the curve yields its base value unchanged.
  float random = 0.0f;  ///< Depth of the random factor: the value is scaled by 1 - random * r, r in [0, 1].
  Key strengths[kKeys];  ///< Rising in time, key 0 first.

 protected:
  /// Back to the first segment; switches the curve off when the strengths sum to exactly 8.
  void resetSegments();
  /// Walks the segments forward past t and returns the interpolated strength at t.
  float strengthAt(float t);
  /// 1 - random * r for a fresh draw r of the shared generator.
  float randomFactor() const;
  /// Reads random and the first keyCount keys from name-prefixed attributes (absent ones by the file defaults).
  void readKeys(const AttributeMap& atts, const std::string& name, int keyCount);
  /// Writes random and the first keyCount keys, strength before time.
  void writeKeys(SerializerWrapper& out, const std::string& name, int keyCount) const;

  int segmentIndex = 0;
  float segmentDuration = 0.5f;
  float prevTime = 0.0f;
  float prevStrength = 1.0f;
  float nextTime = 0.5f;
  float nextStrength = 1.0f;
};

/// A float curve.
class TimeCurve : public TimeCurveKeys {
 public:
  TimeCurve() = default;

  /// Computes value for time t (switched off: value = orVal).
  void evaluate(float t);
  /// First segment again, off when the strengths sum to 8, then evaluate(0).
  void reset();

  /// Reads the curve called name from the element's attributes; keyCount is 4 or 8. An absent
  /// base value reads as orValDefault.
  void read(const AttributeMap& atts, const std::string& name, int keyCount, float orValDefault = 1.0f);
  /// Writes the curve called name as float attributes: orVal, random, then each key's strength and time.
  void write(SerializerWrapper& out, const std::string& name, int keyCount) const;

  float orVal = 1.0f;  ///< Base value.
  float value = 1.0f;  ///< Result of the last evaluate or reset.
};

/// A curve whose base value and result are vectors: the same keys and random factor scale every component.
class VectorTimeCurve : public TimeCurveKeys {
 public:
  VectorTimeCurve() = default;

  /// Computes value for time t (switched off: value = orVal).
  void evaluate(float t);
  /// First segment again, off when the strengths sum to 8, then evaluate(0).
  void reset();

  /// Reads the curve called name; its base value is three floats ("x y z"), zero when absent.
  void read(const AttributeMap& atts, const std::string& name, int keyCount);
  /// Writes the curve called name; the base value as "x y z".
  void write(SerializerWrapper& out, const std::string& name, int keyCount) const;

  Vector3 orVal;  ///< Base value; zero at construction.
  Vector3 value;  ///< Result of the last evaluate or reset.
};
