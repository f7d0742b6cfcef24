/*
 * Opens a sound by trying each candidate extension in turn until one succeeds. It gathers the
 * problems of files that exist but fail to open, then reports each problem once per path, along
 * with a "cannot open" message when no file exists at all.
 */
#include "game/sound/SoundFile.h"

#include <utility>
#include <vector>

#include "game/core/Log.h"

FMOD::Sound openSoundFile(FMOD::System system, const std::string& base, bool stream, FMOD_MODE mode,
                          const std::string& user) {
  // A stream's ".mp3" goes first: a level may ship either.
  static const char* const kStreamExtensions[] = {".mp3", ".wav"};
  static const char* const kSoundExtensions[] = {".wav"};
  const char* const* extensions = stream ? kStreamExtensions : kSoundExtensions;
  const size_t count = stream ? 2 : 1;
  FMOD::Sound sound;
  std::string opened;
  std::vector<std::pair<std::string, std::string>> damaged;  // path, what is wrong
  // The loop stops at the first success. Example: if x.mp3 is damaged and x.wav opens, the report
  // names x.mp3 with x.wav standing in for it.
  for (size_t i = 0; i < count && !sound.isValid(); ++i) {
    const std::string path = base + extensions[i];
    const FMOD_RESULT result = stream ? system.createStream(path.c_str(), mode, nullptr, &sound)
                                      : system.createSound(path.c_str(), mode, nullptr, &sound);
    // A non-empty problem together with FMOD_OK means the file was read only in part.
    const std::string problem = system.getFileProblem();
    if (result == FMOD_OK) {
      opened = path;
      if (!problem.empty())
        Log::errorOnce("sound:" + path, "%s: %s; %s plays the part that is there", path.c_str(), problem.c_str(),
                       user.c_str());
    } else if (!problem.empty()) {
      damaged.emplace_back(path, problem);
    }
  }
  // Without a live system the gathered problems are not reported.
  if (!system.isValid()) return sound;
  for (const auto& d : damaged) {
    if (sound.isValid())
      Log::errorOnce("sound:" + d.first, "%s: %s; %s stands in for %s", d.first.c_str(), d.second.c_str(),
                     opened.c_str(), user.c_str());
    else
      Log::errorOnce("sound:" + d.first, "%s: %s; %s is silent", d.first.c_str(), d.second.c_str(), user.c_str());
  }
  // "Cannot open" is said only when no file of the name is there at all.
  if (!sound.isValid() && damaged.empty())
    Log::errorOnce("sound:" + base, "%s: cannot open %s%s", user.c_str(), base.c_str(),
                   stream ? ".mp3 or .wav" : ".wav");
  return sound;
}
