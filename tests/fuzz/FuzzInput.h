#pragma once
// Shared by the fuzz programs: the input as the kinds the readers take, and
// silence for the messages a damaged file is expected to produce.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/Log.h"

namespace fuzz {

/// Sends the game's messages nowhere, once per process.
inline void quiet() {
  static const bool done = [] {
    Log::setSink([](LogLevel, const char*) {});
    return true;
  }();
  (void)done;
}

/// The input as text.
inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

/// A file name of this process ending in suffix, in memory where the system has /dev/shm: a run
/// writes one file per input, and a disk (with the fsync of a save) would be most of its time.
/// The file is removed when the run ends, so it takes no memory afterwards.
inline std::string scratchPath(const char* suffix) {
  struct Scratch {
    std::vector<std::string> paths;
    ~Scratch() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  };
  static Scratch scratch;
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  scratch.paths.push_back(std::string(folder) + "/nerith_fuzz_" + std::to_string(getpid()) + suffix);
  return scratch.paths.back();
}

/// Writes the input to a file of this process (for readers that only take a path) and returns its path.
inline const std::string& asFile(const uint8_t* data, size_t size, const char* extension) {
  static const std::string path = scratchPath(extension);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace fuzz
