#include "platform/fmod/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace FMOD {
namespace detail {

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& path, bool toMono) {
  if (path.empty()) return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return nullptr;
  // A file with no channels or an absurd rate is not something OpenAL can take.
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000) {
    sf_close(file);
    return nullptr;
  }
  std::unique_ptr<AudioDecoder> decoder(new AudioDecoder);
  decoder->file_ = file;
  decoder->fileChannels_ = info.channels;
  decoder->outChannels_ = (toMono || info.channels != 2) ? 1 : 2;
  decoder->sampleRate_ = info.samplerate;
  return decoder;
}

AudioDecoder::~AudioDecoder() {
  if (file_ != nullptr) sf_close(file_);
}

int AudioDecoder::read(int16_t* out, int frames) {
  if (frames <= 0) return 0;
  scratch_.resize(static_cast<size_t>(frames) * fileChannels_);
  const sf_count_t got = sf_readf_float(file_, scratch_.data(), frames);
  if (got <= 0) return 0;
  const int n = static_cast<int>(got);
  for (int f = 0; f < n; ++f) {
    const float* in = &scratch_[static_cast<size_t>(f) * fileChannels_];
    if (outChannels_ == 2) {
      for (int c = 0; c < 2; ++c)
        out[f * 2 + c] = static_cast<int16_t>(std::lround(std::clamp(in[c], -1.0f, 1.0f) * 32767.0f));
    } else {
      float sum = 0.0f;
      for (int c = 0; c < fileChannels_; ++c) sum += in[c];
      out[f] = static_cast<int16_t>(std::lround(std::clamp(sum / fileChannels_, -1.0f, 1.0f) * 32767.0f));
    }
  }
  return n;
}

void AudioDecoder::rewind() { sf_seek(file_, 0, SEEK_SET); }

std::vector<int16_t> AudioDecoder::readAll() {
  std::vector<int16_t> all;
  const int chunk = 16384;
  std::vector<int16_t> block(static_cast<size_t>(chunk) * outChannels_);
  for (;;) {
    const int n = read(block.data(), chunk);
    if (n <= 0) break;
    all.insert(all.end(), block.begin(), block.begin() + static_cast<size_t>(n) * outChannels_);
  }
  return all;
}

}  // namespace detail
}  // namespace FMOD
