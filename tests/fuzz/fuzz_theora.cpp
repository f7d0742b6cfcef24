// Theora video (.ogv) as the video layer reads it: the Ogg pages and Theora
// headers, the frame count from the last page, then the first frames decoded
// into the 32-bit layout the textures take, and a rewind as a loop does.
#include "platform/theoraplayer/TheoraStreamDecoder.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const std::string& path = fuzz::asFile(data, size, ".ogv");
  TheoraStreamDecoder decoder;
  std::string error;
  if (!decoder.open(path, error)) return 0;
  TheoraVideoFrame frame(decoder.getWidth(), decoder.getHeight(), decoder.getWidth() * 4);
  for (int i = 0; i < 4 && decoder.decodeFrame(frame, TH_BGRX); ++i) {
  }
  decoder.rewind();
  decoder.decodeFrame(frame, TH_RGBA);
  return 0;
}
