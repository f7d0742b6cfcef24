#pragma once
// Opening a sound file for whoever plays it, with the one report of a file that is
// not there or is damaged (once per file, however many objects use it).
#include <string>

#include "platform/fmod/fmod.h"

/// Opens base + each extension in turn (".wav" alone for most sounds; streams try ".mp3"
/// first) as a sound or a stream; the first that opens is returned, else an invalid sound.
/// A file that is there but does not read is named with what is wrong and what stands in
/// (the next file that opens, or nothing: user is silent); one that reads only in part (its
/// data cut short) is named with what is wrong and plays the part that is there; when no file
/// is there at all, "user: cannot open <base><extensions>" is said. user names the sound's
/// owner in the message (`sound "hit" of hun_sound`). Nothing is said without a live system.
FMOD::Sound openSoundFile(FMOD::System system, const std::string& base, bool stream, FMOD_MODE mode,
                          const std::string& user);
