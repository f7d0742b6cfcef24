// The sound list (data/audio/sounds_params.xml): the volumes and every sound's entry.
#include <map>

#include "game/sound/SoundParams.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  std::map<std::string, SoundParams> params;
  XMLAudioParser reader(params);
  std::istringstream in(fuzz::text(data, size));
  reader.xmlParseStream(in, "sounds_params.xml");
  return 0;
}
