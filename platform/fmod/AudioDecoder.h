#pragma once
// Reads a sound file (WAV, Ogg Vorbis, whatever libsndfile knows) as 16-bit
// samples, optionally folded to mono: OpenAL places only mono sources in 3D.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace FMOD {
namespace detail {

class AudioDecoder {
 public:
  /// Opens the file; null when it is not there (problem left empty) or cannot be read (problem
  /// says why). A file that opens but holds less than its header says gets what is wrong in
  /// problem too, and reads what it has.
  static std::unique_ptr<AudioDecoder> open(const std::string& path, bool toMono, std::string* problem = nullptr);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  /// Reads up to frames frames into out (channels() samples per frame); returns the frames read, 0 at the end.
  int read(int16_t* out, int frames);
  /// Goes back to the first frame.
  void rewind();
  /// Reads the whole file from where it stands.
  std::vector<int16_t> readAll();

  /// Channels per output frame (1 when folded to mono).
  int channels() const { return outChannels_; }
  /// Frames per second.
  int sampleRate() const { return sampleRate_; }

 private:
  AudioDecoder() = default;
  sf_private_tag* file_ = nullptr;
  int fileChannels_ = 0;
  int outChannels_ = 0;
  int sampleRate_ = 0;
  std::vector<float> scratch_;
};

}  // namespace detail
}  // namespace FMOD
