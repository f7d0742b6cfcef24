#include "platform/fmod/AudioDecoder.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD {
namespace detail {

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// libsndfile reads a RIFF WAVE file whose sound data is cut short to where it ends, without a
// word: the data chunk's own length, in frames, against the frames libsndfile found.
std::string wavShortfall(const std::string& path, sf_count_t framesThere) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::string problem;
  uint8_t head[12];
  long fileSize = -1;
  if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0 &&
      std::fseek(f, 0, SEEK_END) == 0)
    fileSize = std::ftell(f);
  uint32_t blockAlign = 0;
  for (long at = 12; fileSize > 0 && at + 8 <= fileSize;) {
    uint8_t chunk[8 + 14];
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8) break;
    const uint32_t length = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 14 && std::fread(chunk + 8, 1, 14, f) == 14)
      blockAlign = uint32_t(chunk[8 + 12]) | uint32_t(chunk[8 + 13]) << 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      // 0 and 0xFFFFFFFF are what a writer that could not go back leaves: no length is claimed.
      const uint64_t there = uint64_t(fileSize - at - 8);
      if (blockAlign > 0 && length != 0 && length != 0xFFFFFFFFu && length > there)
        problem = "the header says " + std::to_string(length / blockAlign) + " frames but the file holds " +
                  std::to_string(framesThere);
      break;
    }
    at += 8 + long(length) + long(length & 1);
  }
  std::fclose(f);
  return problem;
}

// A float sample as 16 bits: clamped, and silence for one that is not a number
// (a float WAV may hold any bits; lround of a NaN has no defined result).
int16_t toSample(float v) {
  if (!std::isfinite(v)) return v > 0.0f ? 32767 : v < 0.0f ? -32767 : 0;
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& path, bool toMono, std::string* problem) {
  std::string ignored;
  std::string& why = problem ? *problem : ignored;
  why.clear();
  if (path.empty()) return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) why = std::string("not a sound this layer reads (") + sf_strerror(nullptr) + ")";
    return nullptr;
  }
  // A file with no channels or an absurd rate is not something OpenAL can take.
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000) {
    why = std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
          " Hz is no sound this layer plays";
    sf_close(file);
    return nullptr;
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) why = wavShortfall(path, info.frames);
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
      for (int c = 0; c < 2; ++c) out[f * 2 + c] = toSample(in[c]);
    } else {
      float sum = 0.0f;
      for (int c = 0; c < fileChannels_; ++c) sum += in[c];
      out[f] = toSample(sum / fileChannels_);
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
