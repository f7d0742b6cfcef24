#pragma once
// Writes mono float samples as a 16-bit WAV file, or as Ogg Vorbis when the
// path ends in ".ogg".
#include <string>

#include "tools/soundgen/SoundSynth.h"

namespace soundgen {

/// Writes the file; false with a message in error when it cannot be written.
bool writeSound(const std::string& path, const Samples& samples, int rate, std::string* error);

}  // namespace soundgen
