/*
 * Keeps ring buffers of start and end timestamps for each named profile and averages them. It
 * formats the average for a text callback stored atomically; draw does nothing until setTextOutput
 * supplies one.
 */
#include "game/core/Profile.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<Profile::TextOutput> g_textOutput{nullptr};
}

Profile::Profile(const std::string& n, uint32_t c) : name(n), colour(c) {}

void Profile::begin(uint32_t nowMs) { startSamples[slot_] = nowMs; }

void Profile::end(uint32_t nowMs) {
  endSamples[slot_] = nowMs;
  // begin and end must pair on the same slot; end advances it, wrapping at kSamples.
  slot_ = (slot_ + 1) % kSamples;
}

float Profile::getAverage() const {
  uint32_t starts = 0;
  uint32_t ends = 0;
  for (int i = 0; i < kSamples; ++i) {
    starts += startSamples[i];
    ends += endSamples[i];
  }
  // Both sums wrap alike, so their unsigned difference is the true total duration.
  return static_cast<float>(ends - starts) / 10.0f;
}

void Profile::updateAverage() {
  if (active) average = getAverage();
}

void Profile::draw(int x, int y) const {
  const TextOutput out = g_textOutput.load();
  if (!out) return;
  char text[256];
  std::snprintf(text, sizeof(text), "%s, ms: %f", name.c_str(), static_cast<double>(average));
  out(x, y, colour, text);
}

// Sorting with this comparison puts the largest average first.
bool Profile::compareByAverage(const Profile& a, const Profile& b) { return a.average > b.average; }

void Profile::setTextOutput(TextOutput output) { g_textOutput.store(output); }
