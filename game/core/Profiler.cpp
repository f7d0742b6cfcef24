/*
 * Keeps named timing entries in a map and hands out pointers to them; each frame it refreshes
 * their averages and rebuilds a pointer list, sorted slowest first, for drawing.
 */
#include "game/core/Profiler.h"

#include <chrono>

Profile* Profiler::getEntry(const std::string& name, uint32_t colour) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    it = entries_.emplace(name, Profile(name, colour)).first;
    // Reserving room for every entry keeps endFrame's push_back from allocating during frames.
    report_.reserve(entries_.size());
  }
  return &it->second;
}

void Profiler::endFrame() {
  report_.clear();
  for (auto& kv : entries_) {
    kv.second.updateAverage();
    report_.push_back(&kv.second);
  }
  // Insertion sort: stable like the merge sort it replaces, and it allocates
  // nothing per frame (std::stable_sort may take a temporary buffer).
  for (size_t i = 1; i < report_.size(); ++i) {
    const Profile* p = report_[i];
    size_t j = i;
    // The strict greater-than stops the shift at equal averages, so ties keep the map's name
    // order.
    while (j > 0 && Profile::compareByAverage(*p, *report_[j - 1])) {
      report_[j] = report_[j - 1];
      --j;
    }
    report_[j] = p;
  }
}

void Profiler::drawReport(int x, int y) const {
  if (!enabled) return;
  for (const Profile* p : report_) {
    p->draw(x, y);
    y += 20;
  }
}

uint32_t Profiler::nowMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
