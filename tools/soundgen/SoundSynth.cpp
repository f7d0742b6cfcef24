/*
 * Generates and shapes sample buffers at a given rate. The generators allocate a buffer whose
 * length count derives from seconds, and the shapers scale a buffer in place. mixInto and append
 * combine buffers, growing the target as needed. Noise keeps a 32-bit seed that advances on each
 * next call, so the same start always gives the same samples.
 */
#include "tools/soundgen/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {
namespace {
const float kTwoPi = 6.28318531f;
// Rounds to the nearest sample and floors negative lengths at 0: 22050 × 0.14 s gives 3087.
int count(int rate, float seconds) { return std::max(0, static_cast<int>(std::lround(rate * seconds))); }
}  // namespace

float Noise::next() {
  state_ = state_ * 214013u + 2531011u;
  const int v = static_cast<int>((state_ >> 16) & 0x7FFF);
  // The 15 bits 0..32767 map onto the range: 0 gives -1 and 32767 gives 1.
  return static_cast<float>(v) / 16383.5f - 1.0f;
}

Samples silence(int rate, float seconds) { return Samples(static_cast<size_t>(count(rate, seconds)), 0.0f); }

Samples tone(int rate, float seconds, float frequency, float amplitude, int harmonics) {
  Samples s(static_cast<size_t>(count(rate, seconds)));
  float norm = 0.0f;
  // Sum of the harmonic weights 1/(h+1), e.g. 1 + 1/2 + 1/3 + 1/4 for 3 harmonics; dividing by it
  // keeps the peak within amplitude.
  for (int h = 0; h <= harmonics; ++h) norm += 1.0f / static_cast<float>(h + 1);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    float v = 0.0f;
    for (int h = 0; h <= harmonics; ++h) v += std::sin(kTwoPi * frequency * static_cast<float>(h + 1) * t) / (h + 1);
    s[i] = amplitude * v / norm;
  }
  return s;
}

Samples chord(int rate, float seconds, const std::vector<float>& frequencies, float amplitude) {
  Samples s(static_cast<size_t>(count(rate, seconds)), 0.0f);
  if (frequencies.empty()) return s;
  // Each tone gets an equal share, so the sum stays within amplitude.
  const float each = amplitude / static_cast<float>(frequencies.size());
  for (float f : frequencies) mixInto(s, tone(rate, seconds, f, each, 2), 0);
  return s;
}

Samples noise(int rate, float seconds, float cutoff, float amplitude, uint32_t start) {
  Samples s(static_cast<size_t>(count(rate, seconds)));
  Noise n(start);
  const float a = std::clamp(cutoff, 0.01f, 1.0f);
  float y = 0.0f;
  float peak = 1e-6f;
  for (float& v : s) {
    // One-pole low-pass: a smaller a follows the noise more slowly, giving a darker sound, while a
    // of 1 passes it unchanged.
    y += a * (n.next() - y);
    v = y;
    peak = std::max(peak, std::fabs(y));
  }
  // Rescales so the largest magnitude equals amplitude; peak starts above zero so an empty or
  // silent buffer does not divide by zero.
  for (float& v : s) v *= amplitude / peak;
  return s;
}

Samples sweep(int rate, float seconds, float f0, float f1, float amplitude) {
  Samples s(static_cast<size_t>(count(rate, seconds)));
  float phase = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    const float k = s.size() > 1 ? static_cast<float>(i) / static_cast<float>(s.size() - 1) : 0.0f;
    // Accumulating phase from the current frequency keeps the wave continuous while the frequency
    // moves linearly from f0 at the first sample to f1 at the last.
    phase += kTwoPi * (f0 + (f1 - f0) * k) / static_cast<float>(rate);
    s[i] = amplitude * std::sin(phase);
  }
  return s;
}

void envelope(Samples& s, int rate, float attack, float release) {
  const int a = count(rate, attack);
  const int r = count(rate, release);
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < n; ++i) {
    float g = 1.0f;
    if (a > 0 && i < a) g = static_cast<float>(i) / static_cast<float>(a);
    // Release reaches exactly 0 at the last sample; where attack and release overlap, the smaller
    // gain wins.
    if (r > 0 && i >= n - r) g = std::min(g, static_cast<float>(n - 1 - i) / static_cast<float>(r));
    s[static_cast<size_t>(i)] *= g;
  }
}

void decay(Samples& s, int rate, float attack) {
  const int a = count(rate, attack);
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < n; ++i) {
    float g;
    // After a linear attack, gain falls as exp(-6.9·x), nearing 0.001 as x nears 1 at the last
    // sample; max(1, n - a) avoids a zero span.
    if (i < a)
      g = static_cast<float>(i) / static_cast<float>(a);
    else
      g = std::exp(-6.9f * static_cast<float>(i - a) / static_cast<float>(std::max(1, n - a)));
    s[static_cast<size_t>(i)] *= g;
  }
}

void swell(Samples& s, float cycles, float depth) {
  const float n = static_cast<float>(std::max<size_t>(1, s.size()));
  for (size_t i = 0; i < s.size(); ++i) {
    const float k = static_cast<float>(i) / n;
    // Gain runs from 1 - depth at each cycle start to 1 at mid-cycle; depth 0.8 moves it between
    // 0.2 and 1, and whole cycle counts make both ends match.
    s[i] *= 1.0f - depth * 0.5f * (1.0f + std::cos(kTwoPi * cycles * k));
  }
}

void mixInto(Samples& a, const Samples& b, int offset) {
  // A negative offset adds nothing; otherwise a is padded with zeros to fit b.
  if (offset < 0) return;
  if (a.size() < b.size() + static_cast<size_t>(offset)) a.resize(b.size() + static_cast<size_t>(offset), 0.0f);
  for (size_t i = 0; i < b.size(); ++i) a[i + static_cast<size_t>(offset)] += b[i];
}

void append(Samples& a, const Samples& b) { a.insert(a.end(), b.begin(), b.end()); }

// Equal temperament: -9 semitones gives 440 × 2^(-0.75) ≈ 261.6 Hz.
float note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

}  // namespace soundgen
