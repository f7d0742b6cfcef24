#pragma once
// Small synthesiser for the sample sounds: tones, chords, noise bursts and
// sweeps as mono float samples in [-1, 1], shaped by simple envelopes.
#include <cstdint>
#include <vector>

namespace soundgen {

typedef std::vector<float> Samples;

/// Deterministic noise source (the classic 15-bit LCG), so every build writes the same files.
class Noise {
 public:
  explicit Noise(uint32_t start) : state_(start) {}
  /// Next value in [-1, 1].
  float next();

 private:
  uint32_t state_;
};

/// Silence of the given length.
Samples silence(int rate, float seconds);
/// A sine tone with a few soft harmonics (harmonics 0: pure sine).
Samples tone(int rate, float seconds, float frequency, float amplitude, int harmonics = 0);
/// Several tones summed and scaled to the amplitude.
Samples chord(int rate, float seconds, const std::vector<float>& frequencies, float amplitude);
/// Low-passed noise: cutoff 0..1 (fraction of the one-pole filter's range), the start picks the stream.
Samples noise(int rate, float seconds, float cutoff, float amplitude, uint32_t start);
/// A sine whose frequency slides from f0 to f1.
Samples sweep(int rate, float seconds, float f0, float f1, float amplitude);

/// Linear attack and release (seconds) over the whole sample.
void envelope(Samples& s, int rate, float attack, float release);
/// Exponential decay to 1/1000 over the sample's length after the attack.
void decay(Samples& s, int rate, float attack);
/// Amplitude slowly rising and falling (a swell) with the given number of cycles over the sample.
void swell(Samples& s, float cycles, float depth);
/// Mixes b into a at the given sample offset (a grows as needed).
void mixInto(Samples& a, const Samples& b, int offset);
/// Appends b after a.
void append(Samples& a, const Samples& b);
/// Frequency of a note: semitones from A4 (440 Hz).
float note(int semitonesFromA4);

}  // namespace soundgen
