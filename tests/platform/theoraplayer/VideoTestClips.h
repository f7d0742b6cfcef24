#pragma once
// Helpers shared by the video kit tests: clips encoded on the fly into a
// temporary folder, and polling for the decoder thread.

#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "tools/videogen/ColourBarsPattern.h"
#include "tools/videogen/TheoraClipWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace videotest
{
inline std::filesystem::path tempFolder()
{
  // Removed with everything in it when the test program ends.
  struct Folder
  {
    std::filesystem::path path;
    Folder() : path(std::filesystem::temp_directory_path() / ("nerith_video_" + std::to_string(::getpid())))
    {
      std::filesystem::create_directories(path);
    }
    ~Folder()
    {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

/// Encodes frames of the colour-bar pattern into a clip; returns its path.
inline std::string makeClip(const std::string& name, int width, int height, int frames, int step,
                            bool centre = false, int quality = 60)
{
  TheoraClipWriter::Settings settings;
  settings.width = width;
  settings.height = height;
  settings.quality = quality;
  settings.centrePicture = centre;
  settings.keyframeInterval = 4;
  const std::string path = (tempFolder() / name).string();
  TheoraClipWriter writer;
  EXPECT_TRUE(writer.open(path, settings)) << writer.getError();
  const ColourBarsPattern pattern(width, height, step);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int f = 0; f < frames; ++f)
  {
    pattern.render(f, pixels.data(), width * 4);
    EXPECT_TRUE(writer.writeFrame(pixels.data(), width * 4)) << writer.getError();
  }
  EXPECT_TRUE(writer.close()) << writer.getError();
  return path;
}

inline std::vector<char> readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string writeFile(const std::string& name, const std::vector<char>& bytes)
{
  const std::string path = (tempFolder() / name).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

/// Polls until condition holds or 5 seconds pass (the decoder runs on its own thread).
inline bool waitFor(const std::function<bool()>& condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

/// Largest channel difference over the flat parts of the picture, where a
/// lossy codec has no edge to smear. swapRedBlue reads RGBX instead of BGRX.
inline int worstFlatError(const TheoraVideoFrame& frame, const ColourBarsPattern& pattern, int frameNumber,
                          bool swapRedBlue = false)
{
  int worst = 0;
  for (int y = 0; y < pattern.getHeight(); y += 3)
  {
    for (int x = 0; x < pattern.getWidth(); x += 3)
    {
      if (!pattern.isFlat(frameNumber, x, y, 5))
        continue;
      const unsigned c = pattern.colourAt(frameNumber, x, y);
      const unsigned char* p = frame.getBuffer() + y * frame.getStride() + x * 4;
      const int expected[4] = {static_cast<int>(swapRedBlue ? (c >> 16) & 0xFF : c & 0xFF),
                               static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>(swapRedBlue ? c & 0xFF : (c >> 16) & 0xFF), 0xFF};
      for (int i = 0; i < 4; ++i)
        worst = std::max(worst, std::abs(p[i] - expected[i]));
    }
  }
  return worst;
}
}
