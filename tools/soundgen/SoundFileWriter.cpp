/*
 * Writes mono samples through libsndfile, as Ogg Vorbis for a path ending in .ogg and as 16-bit
 * WAV otherwise. The samples are clipped to [-1, 1] on a copy and written as one block. The file
 * is closed before the frame count is checked, so no handle stays open on failure.
 */
#include "tools/soundgen/SoundFileWriter.h"

#include <sndfile.h>

#include <algorithm>

namespace soundgen {

bool writeSound(const std::string& path, const Samples& samples, int rate, std::string* error) {
  const bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    if (error) *error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  Samples clipped(samples);
  for (float& v : clipped) v = std::clamp(v, -1.0f, 1.0f);
  const sf_count_t written = sf_writef_float(file, clipped.data(), static_cast<sf_count_t>(clipped.size()));
  sf_close(file);
  if (written != static_cast<sf_count_t>(clipped.size())) {
    if (error) *error = path + ": short write";
    return false;
  }
  return true;
}

}  // namespace soundgen
