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

 private:
  std::map<std::string, Profile> entries_;  // map nodes never move, so handed-out pointers stay valid
  std::vector<const Profile*> report_;
};
