/*
 * Evaluates, resets, reads and writes the particle curve values. The keyed curves leave segment
 * handling and strength lookup to their TimeCurveKeys base, while ColorCurve tracks its own two
 * segments. Each reset returns a curve to its first segment and evaluates it at 0. Attributes are
 * read and written under "<name>.orVal"-style keys, and four keys per curve go through the base.
 */
#include "game/particles/ParticleCurves.h"

#include "game/core/AttributeMap.h"
#include "game/core/SerializerWrapper.h"
#include "game/particles/ParticleEnv.h"

namespace {
constexpr int kFileKeys = 4;
const std::string kLifePrefix = "perParticleLife.";
}  // namespace

void IntTimeCurve::evaluate(float t) {
  if (!enabled) {
    value = orVal;
    return;
  }
  // Example: orVal 100, random 0.2 and u = 0.5 give base = int(100 x 0.9) = 90. A keyed strength
  // of 0.5 then gives value 45. Both casts truncate toward zero.
  const int base = static_cast<int>(static_cast<float>(orVal) * (1.0f - random * ParticleEnv::random()));
  value = static_cast<int>(strengthAt(t) * static_cast<float>(base));
}

void IntTimeCurve::reset() {
  value = orVal;
  resetSegments();
  evaluate(0.0f);
}

void IntTimeCurve::read(const AttributeMap& atts, const std::string& name, int orValDefault) {
  // Written as a float; read the same way and cut toward zero.
  orVal = atts.getFloatAsInt((name + ".orVal").c_str(), orValDefault);
  readKeys(atts, name, kFileKeys);
}

void IntTimeCurve::write(SerializerWrapper& out, const std::string& name) const {
  out.writeFloat(name + ".orVal", static_cast<float>(orVal));
  writeKeys(out, name, kFileKeys);
}

// u is uniform in [0, 1], so with random 0.25 each draw falls in orVal x [0.75, 1].
void RandomValue::randomize() { value = orVal * (1.0f - random * ParticleEnv::random()); }

void RandomValue::read(const AttributeMap& atts, const std::string& name, float orValDefault) {
  orVal = atts.getFloat((name + ".orVal").c_str(), orValDefault);
  random = atts.getFloat((name + ".random").c_str(), 0.0f);
}

void RandomValue::write(SerializerWrapper& out, const std::string& name) const {
  out.writeFloat(name + ".orVal", orVal);
  out.writeFloat(name + ".random", random);
}

void LifeCurve::reset() {
  value = base;
  resetSegments();
  evaluate(0.0f);
}

void LifeKeys::read(const AttributeMap& atts, const std::string& name) {
  // Life curves carry no random share; keep it at zero whatever the file holds.
  readKeys(atts, kLifePrefix + name, kFileKeys);
  random = 0.0f;
}

void LifeKeys::write(SerializerWrapper& out, const std::string& name) const {
  for (int k = 0; k < kFileKeys; ++k) {
    // Written keys look like "perParticleLife.<name>.strengths_0_.strength" and
    // "perParticleLife.<name>.strengths_0_.time", for k from 0 to 3.
    const std::string key = kLifePrefix + name + ".strengths_" + std::to_string(k) + "_.";
    out.writeFloat(key + "strength", strengths[k].strength);
    out.writeFloat(key + "time", strengths[k].time);
  }
}

void LifeVectorCurve::reset() {
  value = base;
  resetSegments();
  evaluate(0.0f);
}

ColorCurve::ColorCurve() : orVal(1, 1, 1), value(0, 0, 0), times{0.0f, 0.5f, 1.0f} {
  for (Vector3& c : colors) c = Vector3(1, 1, 1);
}

// Delegates to the default constructor for the white keys and times, then replaces only value.
ColorCurve::ColorCurve(const Vector3& c) : ColorCurve() { value = c; }

void ColorCurve::reset() {
  segment = 0;
  segmentStart = times[0];
  segmentEnd = times[1];
  segmentLength = segmentEnd - segmentStart;
  const Vector3 sum = colors[0] + colors[1] + colors[2];
  // Three white keys add nothing over orVal, so the curve is switched off. reset only ever clears
  // enabled and never sets it again.
  if (sum.x == 3.0f && sum.y == 3.0f && sum.z == 3.0f) enabled = false;
  evaluate(0.0f);
}

void ColorCurve::evaluate(float t) {
  if (!enabled) {
    value = orVal;
    return;
  }
  // The curve steps forward only once: after t passes times[1] it stays on the second segment
  // until the next reset. Example with times 0, 0.5, 1 and t = 0.75: segment becomes 1 and w =
  // (0.75 - 0.5) / 0.5 = 0.5, so the colour lies halfway between colors[1] and colors[2].
  if (segment == 0 && t > times[1]) {
    segment = 1;
    segmentStart = times[1];
    segmentEnd = times[2];
    segmentLength = segmentEnd - segmentStart;
  }
  // A segment of no length (two colours at one time) shows its end colour.
  const float w = segmentLength != 0.0f ? (t - segmentStart) / segmentLength : 1.0f;
  const Vector3& a = colors[segment];
  const Vector3& b = colors[segment + 1];
  // Each channel of the interpolated colour scales the matching channel of orVal.
  value = Vector3(orVal.x * ((1.0f - w) * a.x + w * b.x), orVal.y * ((1.0f - w) * a.y + w * b.y),
                  orVal.z * ((1.0f - w) * a.z + w * b.z));
}
