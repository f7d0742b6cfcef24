#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/Profile.h"
#include "game/core/Singleton.h"

/// Named timing entries, averaged over 10 samples and drawn sorted, slowest
/// first, while the "profilerEnabled" switch is on.
class Profiler : public Singleton<Profiler> {
 public:
  /// The entry of that name, created on first request; the pointer stays valid
  /// for the profiler's life, so per-frame code looks it up once and keeps it.
  Profile* getEntry(const std::string& name, uint32_t colour = 0xFFFFFFFFu);
  /// Refreshes every entry's average and rebuilds the report sorted by average, largest first (stable).
  void endFrame();
  /// Draws the report from (x, y), 20 pixels per line, only when enabled.
  void drawReport(int x, int y) const;
  /// Entries in report order, as of the last endFrame.
  const std::vector<const Profile*>& getReport() const { return report_; }

  bool enabled = false;  ///< Debug switch "profilerEnabled" of the scripts.
  /// Called at the start and end of each timed block when set; a benchmark makes it wait for
  /// the device, so the entries show where the device's time goes rather than the calls'.
  void (*settle)() = nullptr;

  /// Milliseconds of the steady clock, the time base of the entries' samples (not the game's
  /// clock, which scripts and tests may stop or scale).
  static uint32_t nowMs();

 private:
  std::map<std::string, Profile> entries_;  // map nodes never move, so handed-out pointers stay valid
  std::vector<const Profile*> report_;
};

/// Times the enclosing block into one entry while the profiler is enabled; otherwise it only
/// reads the switch. The entry comes from Profiler::getEntry, looked up once by the caller
/// (a function-level static), so a frame neither looks up a name nor allocates.
class ProfileScope {
 public:
  explicit ProfileScope(Profile* entry, const Profiler& profiler = Profiler::get())
      : entry_(profiler.enabled ? entry : nullptr), settle_(profiler.settle) {
    if (!entry_) return;
    if (settle_) settle_();
    entry_->begin(Profiler::nowMs());
  }
  ~ProfileScope() {
    if (!entry_) return;
    if (settle_) settle_();
    entry_->end(Profiler::nowMs());
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  Profile* entry_;
  void (*settle_)();
};
