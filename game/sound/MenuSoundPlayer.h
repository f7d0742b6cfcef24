#pragma once
// The menu's sounds on a system of its own, so the menu's music and clicks do
// not depend on a loaded level; the two group volumes follow the sound
// manager's every frame.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/sound/SoundComp.h"
#include "platform/fmod/fmod.h"

class MenuSoundPlayer {
 public:
  /// Its own system with a music and an effects group; enabled.
  MenuSoundPlayer();
  /// Releases its system.
  ~MenuSoundPlayer();
  MenuSoundPlayer(const MenuSoundPlayer&) = delete;
  MenuSoundPlayer& operator=(const MenuSoundPlayer&) = delete;

  /// Loads data/audio/menu/<name> (types 3 and 4 streamed); a loaded name stays as it is.
  void loadSound(const std::string& name, int type);
  /// Starts the sound at its list volume (a wanted music is left alone; type 0 may overlap itself).
  void playSound(const std::string& name);
  /// Stops the sound at once.
  void stopSound(const std::string& name);
  /// Stops every sound at once.
  void stopAllSounds();
  /// Fades and volume updates on.
  void enableSounds() { enabled_ = true; }
  /// Fades and volume updates off.
  void disableSounds() { enabled_ = false; }
  /// Per menu frame while enabled: music fades, group volumes, the system.
  void update();

  /// Whether updates run.
  bool isEnabled() const { return enabled_; }
  /// The entry of a name, or null.
  SoundEntry* findEntry(const std::string& name) const;
  /// The player's own system.
  FMOD::System getSystem() const { return system_; }
  /// Where the menu's sounds are read ("data/audio/menu/" unless a test says otherwise).
  void setFolder(const std::string& folder) { folder_ = folder; }

 private:
  FMOD::System system_;
  FMOD::ChannelGroup musicGroup_;
  FMOD::ChannelGroup fxGroup_;
  std::vector<std::unique_ptr<SoundEntry>> entries_;
  std::map<std::string, SoundEntry*> entriesByName_;
  // The menu scripts switch it, but music should follow the volumes before they do.
  bool enabled_ = true;
  std::string folder_ = "data/audio/menu/";
};
