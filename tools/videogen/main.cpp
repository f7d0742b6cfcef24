// videogen: writes the sample videos of data/videos/ (moving colour bars with
// a frame counter), so the repository holds no binary clips.
//   videogen <output folder>
#include "tools/videogen/ColourBarsPattern.h"
#include "tools/videogen/TheoraClipWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct ClipSpec
{
  const char* name;
  int width;
  int height;
  int frames;
  int step;
};

// "creditos" is the credits video the render-effect facade plays at the end of the demo.
const ClipSpec kClips[] = {
  {"creditos", 640, 360, 75, 8},
  {"bars", 320, 180, 50, 4},
};

bool writeClip(const std::string& folder, const ClipSpec& spec)
{
  TheoraClipWriter::Settings settings;
  settings.width = spec.width;
  settings.height = spec.height;
  TheoraClipWriter writer;
  const std::string path = folder + "/" + spec.name + ".ogv";
  if (!writer.open(path, settings))
  {
    std::fprintf(stderr, "videogen: %s\n", writer.getError().c_str());
    return false;
  }
  const ColourBarsPattern pattern(spec.width, spec.height, spec.step);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(spec.width) * spec.height * 4);
  for (int frame = 0; frame < spec.frames; ++frame)
  {
    pattern.render(frame, pixels.data(), spec.width * 4);
    if (!writer.writeFrame(pixels.data(), spec.width * 4))
    {
      std::fprintf(stderr, "videogen: %s\n", writer.getError().c_str());
      return false;
    }
  }
  if (!writer.close())
  {
    std::fprintf(stderr, "videogen: %s\n", writer.getError().c_str());
    return false;
  }
  return true;
}
}

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: videogen <output folder>\n");
    return 2;
  }
  for (const ClipSpec& spec : kClips)
  {
    if (!writeClip(argv[1], spec))
      return 1;
  }
  return 0;
}
