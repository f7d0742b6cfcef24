#pragma once
// The flash of the masks' eyes: one of five sounds at random, played on the
// sound manager's system, each play kept until it is seen finished.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "platform/fmod/fmod.h"

class FlashEyesSoundManager : public Component {
 public:
  /// A loaded flash sound with the channels started from it.
  struct FlashSound {
    FMOD::Sound sound;
    std::vector<FMOD::Channel> channels;
    float volume = 1.0f;
    float minDistance = 0.1f;
    float maxDistance = 50.0f;
  };

  /// Takes the registration name (builders pass "maskManagerSound").
  explicit FlashEyesSoundManager(const std::string& name) : name_(name) {}
  /// Leaves the gameplay update list.
  ~FlashEyesSoundManager() override;
  /// Takes the current system and loads flash_eyes1..5 from data/audio/flash_eyes/.
  void init() override;
  /// Forgets finished channels and updates its system.
  void update() override;

  /// Plays one of the five at random.
  void playFlash();
  /// Plays the named sound at the volume (times the effects volume); nothing for an unknown name.
  void play(const std::string& name, float volume);
  /// Loads folder + name + ".wav" as a 3D sound with the sound list's volume and distance.
  void loadFlashSound(const std::string& name, const std::string& folder);

  /// The record of a name, or null.
  const FlashSound* find(const std::string& name) const;
  /// The name the flash at the counter and game time plays.
  const std::string& flashName(int counter, float gameTime) const;
  /// Registration name.
  const std::string& getName() const { return name_; }

 private:
  std::string name_;
  FMOD::System system_;
  int counter_ = 0;
  std::string names_[5];
  std::vector<std::unique_ptr<FlashSound>> sounds_;
  std::map<std::string, FlashSound*> soundsByName_;
};
