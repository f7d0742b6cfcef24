/*
 * Loads five flash sounds and plays one, chosen by a seeded random number, on the sound manager's
 * FMOD system. init copies that system, loads flash_eyes1 to flash_eyes5 into owned records with a
 * name index, and joins the gameplay list. playFlash picks a name from the counter and the game
 * time. play starts a channel paused, sets its volume and group, unpauses it and keeps it. update
 * drops the channels that are no longer playing and updates the system.
 */
#include "game/sound/FlashEyesSoundManager.h"

#include <algorithm>

#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/sound/SoundFile.h"
#include "game/sound/SoundManager.h"
#include "game/sound/SoundRandom.h"

FlashEyesSoundManager::~FlashEyesSoundManager() { GameplayManager::get().removeComponent(this); }

void FlashEyesSoundManager::init() {
  // Kept for the component's life; once the manager releases it, every call on it does nothing.
  system_ = SoundManager::get().getSystem();
  // names_ is filled in index order, so flashName's index 0 to 4 maps to flash_eyes1 to
  // flash_eyes5.
  for (int i = 0; i < 5; ++i) {
    names_[i] = "flash_eyes" + std::to_string(i + 1);
    loadFlashSound(names_[i], "data/audio/flash_eyes/");
  }
  counter_ = 0;
  GameplayManager::get().addComponent(this);
}

void FlashEyesSoundManager::loadFlashSound(const std::string& name, const std::string& folder) {
  // A name already loaded keeps its first record.
  if (soundsByName_.count(name)) return;
  std::unique_ptr<FlashSound> s(new FlashSound);
  s->sound = openSoundFile(system_, folder + name, false, FMOD_3D | FMOD_HARDWARE, "flash sound \"" + name + "\"");
  const SoundParams* p = SoundManager::get().findParams(name);
  // Without an entry in the sound list, the defaults are 50 and 1.
  s->maxDistance = p ? p->maxDistance : 50.0f;
  s->volume = p ? p->volume : 1.0f;
  // minDistance stays at the record's default of 0.1.
  s->sound.set3DMinMaxDistance(s->minDistance, s->maxDistance);
  s->sound.setMode(FMOD_LOOP_OFF);
  soundsByName_[name] = s.get();
  sounds_.push_back(std::move(s));
}

const FlashEyesSoundManager::FlashSound* FlashEyesSoundManager::find(const std::string& name) const {
  auto it = soundsByName_.find(name);
  return it == soundsByName_.end() ? nullptr : it->second;
}

const std::string& FlashEyesSoundManager::flashName(int counter, float gameTime) const {
  SoundRandom random;
  // The seed is the counter plus the whole seconds: counter 3 at time 12.7 seeds 15. The same
  // counter and second always give the same name.
  random.srand(static_cast<unsigned>(counter + static_cast<int>(gameTime)));
  // The remainder by 5 keeps the index within names_.
  return names_[random.rand() % 5];
}

void FlashEyesSoundManager::playFlash() {
  const std::string& name = flashName(counter_, GameTimer::get().getTime());
  ++counter_;
  play(name, 1.0f);
}

void FlashEyesSoundManager::play(const std::string& name, float volume) {
  auto it = soundsByName_.find(name);
  if (it == soundsByName_.end()) return;
  FlashSound& s = *it->second;
  SoundManager& manager = SoundManager::get();
  FMOD::Channel channel;
  // The channel starts paused so volume and group are set before it is heard. A failed start
  // returns without keeping a channel.
  if (system_.playSound(FMOD_CHANNEL_FREE, s.sound, true, &channel) != FMOD_OK) return;
  // The first play uses the sound list's volume; each play keeps its own for the next.
  channel.setVolume(s.volume * manager.getFxVolume());
  s.volume = volume;
  channel.setPaused(false);
  channel.setChannelGroup(manager.getFxGroup());
  s.channels.push_back(channel);
}

void FlashEyesSoundManager::update() {
  for (auto& s : sounds_) {
    auto& list = s->channels;
    // If isPlaying fails, playing stays false, so the channel is dropped as finished.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](FMOD::Channel& c) {
                                bool playing = false;
                                c.isPlaying(&playing);
                                return !playing;
                              }),
               list.end());
  }
  system_.update();
}
