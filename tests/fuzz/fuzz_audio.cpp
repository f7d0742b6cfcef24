// Sound files (.wav, .ogg and whatever else libsndfile recognises) as the
// sound layer reads them: opened, read in blocks (folded to mono when the first
// byte is odd, as 3-D sounds are), rewound as a loop does, and read whole.
#include "platform/fmod/AudioDecoder.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const bool mono = size > 0 && (data[0] & 1) != 0;
  const std::string& path = fuzz::asFile(data, size, ".snd");
  std::string problem;  // the header's length against the file's is measured too
  std::unique_ptr<FMOD::detail::AudioDecoder> decoder = FMOD::detail::AudioDecoder::open(path, mono, &problem);
  if (!decoder) return 0;
  int16_t block[4096];
  const int frames = static_cast<int>(sizeof(block) / sizeof(block[0])) / decoder->channels();
  // A header may claim hours of sound: a stream reads a few blocks, then loops.
  for (int i = 0; i < 8 && decoder->read(block, frames) > 0; ++i) {
  }
  decoder->rewind();
  if (size < 65536) decoder->readAll();
  return 0;
}
