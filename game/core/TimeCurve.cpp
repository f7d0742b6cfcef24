/*
 * Evaluates keyed curves: a base value scaled by one random draw and by a strength interpolated
 * between time keys. TimeCurveKeys holds the keys and a forward-only cursor over them, and
 * TimeCurve and VectorTimeCurve add the base value and the result. Owners read the curve, then
 * call reset when a run starts and evaluate with times that do not go back; write emits the same
 * attribute names that read takes.
 */
#include "game/core/TimeCurve.h"

#include "game/core/AttributeMap.h"
#include "game/core/RandomGenerator.h"
#include "game/core/SerializerWrapper.h"

namespace {
// Every strength starts at 1, so a curve that is never read from a file sums to 8, and
// resetSegments switches it off.
constexpr float kConstructedTimes[TimeCurveKeys::kKeys] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
// Times of keys that a file names but whose attribute is missing (keys 4 and 5 differ from construction).
constexpr float kAbsentTimes[TimeCurveKeys::kKeys] = {0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f};

// For name "size", k 2 and field "time" this gives "size.strengths_2_.time"; readKeys and
// writeKeys share it, so a written curve reads back.
std::string keyAttribute(const std::string& name, int k, const char* field) {
  return name + ".strengths_" + std::to_string(k) + "_." + field;
}
}  // namespace

TimeCurveKeys::TimeCurveKeys() {
  for (int k = 0; k < kKeys; ++k) strengths[k] = Key{kConstructedTimes[k], 1.0f};
}

void TimeCurveKeys::resetSegments() {
  segmentIndex = 0;
  prevTime = strengths[0].time;
  prevStrength = strengths[0].strength;
  nextTime = strengths[1].time;
  nextStrength = strengths[1].strength;
  segmentDuration = nextTime - prevTime;
  // Keys past keyCount keep their constructed strength 1 and still count: four read strengths 1,
  // 1, 0.5, 1 give 3.5 + 4 = 7.5, so the curve stays on.
  double sum = 0.0;
  for (const Key& key : strengths) sum += key.strength;
  // All strengths at 1 is the untouched default: such a curve is off for good.
  if (sum == 8.0) enabled = false;
}

float TimeCurveKeys::strengthAt(float t) {
  // The cursor only moves forward and stops at the last segment (keys 6 and 7); a smaller t on a
  // later call does not rewind it, and only resetSegments does.
  while (nextTime < t && segmentIndex < kKeys - 2) {
    ++segmentIndex;
    prevTime = nextTime;
    prevStrength = nextStrength;
    nextTime = strengths[segmentIndex + 1].time;
    nextStrength = strengths[segmentIndex + 1].strength;
    segmentDuration = nextTime - prevTime;
  }
  // Two keys at one time make a step, not a division by zero: before it the
  // start key holds, from its time on the end key.
  if (segmentDuration == 0.0f) return t < nextTime ? prevStrength : nextStrength;
  // With keys (0, 1) and (0.5, 0.2) at t = 0.25, g = 0.5 and the strength is 0.5 * 1 + 0.5 * 0.2 =
  // 0.6.
  const float g = (t - prevTime) / segmentDuration;
  return (1.0f - g) * prevStrength + g * nextStrength;
}

float TimeCurveKeys::randomFactor() const {
  return 1.0f - random * RandomGenerator::get().next();
}

void TimeCurveKeys::readKeys(const AttributeMap& atts, const std::string& name, int keyCount) {
  random = atts.getFloat((name + ".random").c_str(), 0.0f);
  // keyCount is capped at kKeys; the keys at and beyond it keep what they held.
  for (int k = 0; k < keyCount && k < kKeys; ++k) {
    strengths[k].strength = atts.getFloat(keyAttribute(name, k, "strength").c_str(), 1.0f);
    strengths[k].time = atts.getFloat(keyAttribute(name, k, "time").c_str(), kAbsentTimes[k]);
  }
}

void TimeCurveKeys::writeKeys(SerializerWrapper& out, const std::string& name, int keyCount) const {
  out.writeFloat(name + ".random", random);
  for (int k = 0; k < keyCount && k < kKeys; ++k) {
    out.writeFloat(keyAttribute(name, k, "strength"), strengths[k].strength);
    out.writeFloat(keyAttribute(name, k, "time"), strengths[k].time);
  }
}

void TimeCurve::evaluate(float t) {
  if (!enabled) {
    value = orVal;
    return;
  }
  const float base = orVal * randomFactor();
  value = base * strengthAt(t);
}

void TimeCurve::reset() {
  value = orVal;
  // The cursor is rewound and the enabled flag settled before evaluate(0) reads both.
  resetSegments();
  evaluate(0.0f);
}

void TimeCurve::read(const AttributeMap& atts, const std::string& name, int keyCount, float orValDefault) {
  orVal = atts.getFloat((name + ".orVal").c_str(), orValDefault);
  readKeys(atts, name, keyCount);
}

void TimeCurve::write(SerializerWrapper& out, const std::string& name, int keyCount) const {
  out.writeFloat(name + ".orVal", orVal);
  writeKeys(out, name, keyCount);
}

void VectorTimeCurve::evaluate(float t) {
  if (!enabled) {
    value = orVal;
    return;
  }
  // One draw serves all three components, so the vector keeps its direction and only its length
  // varies.
  const float r = randomFactor();
  const float s = strengthAt(t);
  value = Vector3(orVal.x * r * s, orVal.y * r * s, orVal.z * r * s);
}

void VectorTimeCurve::reset() {
  value = orVal;
  resetSegments();
  evaluate(0.0f);
}

void VectorTimeCurve::read(const AttributeMap& atts, const std::string& name, int keyCount) {
  orVal = atts.getVector3((name + ".orVal").c_str(), Vector3());
  readKeys(atts, name, keyCount);
}

void VectorTimeCurve::write(SerializerWrapper& out, const std::string& name, int keyCount) const {
  out.writeVector3(name + ".orVal", orVal);
  writeKeys(out, name, keyCount);
}
