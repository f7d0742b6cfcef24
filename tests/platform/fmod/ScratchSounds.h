#pragma once
// Sound files the sound tests write for themselves. Names carry the process id: other test
// programs (and other checkouts) may write beside us. What was written goes when the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/soundgen/SoundFileWriter.h"
#include "tools/soundgen/SoundSynth.h"

namespace scratchsounds {

inline constexpr int kRate = 44100;

struct ScratchFiles {
  std::vector<std::string> paths;
  ~ScratchFiles() {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};
inline ScratchFiles g_scratchFiles;

/// A path for a scratch file of the name, removed when the program ends.
inline std::string scratch(const std::string& name) {
  g_scratchFiles.paths.push_back(testing::TempDir() + std::to_string(getpid()) + "_" + name);
  return g_scratchFiles.paths.back();
}

/// The samples written as a sound file of the name at the rate; its path.
inline std::string writeFile(const std::string& name, const soundgen::Samples& samples, int rate = kRate) {
  const std::string path = scratch(name);
  std::string error;
  EXPECT_TRUE(soundgen::writeSound(path, samples, rate, &error)) << error;
  return path;
}

}  // namespace scratchsounds
