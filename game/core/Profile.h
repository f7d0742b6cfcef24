#pragma once
#include <cstdint>
#include <string>

/// One named timing entry: the start and end times of its last 10 samples and
/// their mean duration.
class Profile {
 public:
  /// Receives one line of the report: position, ARGB colour and text.
  using TextOutput = void (*)(int x, int y, uint32_t colour, const char* text);
  static constexpr int kSamples = 10;

  Profile() = default;
  /// An entry with a name and its report colour.
  Profile(const std::string& name, uint32_t colour);
  virtual ~Profile() = default;
  Profile(const Profile&) = default;
  Profile& operator=(const Profile&) = default;

  /// Records the start of a sample, in clock milliseconds.
  void begin(uint32_t nowMs);
  /// Records the end of the sample begun last and moves to the next of the 10 slots.
  void end(uint32_t nowMs);
  /// Mean sample duration in ms: (sum of ends - sum of starts) in unsigned 32-bit arithmetic / 10.
  float getAverage() const;
  /// Refreshes the average from the samples when the entry is active.
  void updateAverage();
  /// Writes "<name>, ms: <average>" at (x, y) in the entry's colour through the text output.
  virtual void draw(int x, int y) const;
  /// True when a's average is greater than b's (report order, largest first).
  static bool compareByAverage(const Profile& a, const Profile& b);
  /// Sets where draw writes (the renderer's debug text); nullptr draws nothing.
  static void setTextOutput(TextOutput output);

  uint32_t startSamples[kSamples] = {};  ///< Start times in ms.
  uint32_t endSamples[kSamples] = {};    ///< End times in ms.
  float average = 0.0f;                  ///< Mean duration in ms, refreshed by updateAverage.
  std::string name;                      ///< Shown in the report.
  uint32_t colour = 0xFFFFFFFFu;         ///< ARGB colour of the report line.
  bool active = true;                    ///< Only active entries refresh their average.

 private:
  int slot_ = 0;
};
