/*
 * Runs the menu's sounds on an FMOD system of its own, with a music group and an effects group.
 * loadSound opens each file once into an owned SoundEntry indexed by name. playSound starts that
 * entry on a free channel and marks it active. stopSound and stopAllSounds stop the channel and
 * clear the mark. update, while enabled, fades each type-4 entry in or out by its mark, copies the
 * sound manager's music and effects volumes onto the two groups, and updates the system.
 */
#include "game/sound/MenuSoundPlayer.h"

#include "game/core/Log.h"
#include "game/sound/SoundFile.h"
#include "game/sound/SoundManager.h"

MenuSoundPlayer::MenuSoundPlayer() {
  FMOD_System_Create(&system_);
  system_.init(100, FMOD_INIT_NORMAL, nullptr);
  system_.createChannelGroup(nullptr, &musicGroup_);
  system_.createChannelGroup(nullptr, &fxGroup_);
}

MenuSoundPlayer::~MenuSoundPlayer() { system_.release(); }

void MenuSoundPlayer::loadSound(const std::string& name, int type) {
  if (entriesByName_.count(name)) return;
  // Types 3 and 4 open as streams with looping; setMode then leaves only type 4 looping, so a
  // type-3 stream plays once.
  const bool stream = type == 3 || type == 4;
  FMOD::Sound sound = openSoundFile(system_, folder_ + name, stream,
                                    FMOD_2D | FMOD_HARDWARE | (stream ? FMOD_LOOP_NORMAL : 0),
                                    "menu sound \"" + name + "\"");
  sound.setMode(type == 4 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
  std::unique_ptr<SoundEntry> entry(new SoundEntry);
  entry->name = name;
  entry->type = type;
  const SoundParams* p = SoundManager::get().findParams(name);
  // Without an entry in the sound list, the volume is 1.
  entry->volume = p ? p->volume : 1.0f;
  entry->sound = sound;
  entriesByName_[name] = entry.get();
  entries_.push_back(std::move(entry));
}

SoundEntry* MenuSoundPlayer::findEntry(const std::string& name) const {
  auto it = entriesByName_.find(name);
  return it == entriesByName_.end() ? nullptr : it->second;
}

void MenuSoundPlayer::playSound(const std::string& name) {
  SoundEntry* e = findEntry(name);
  // Type 0 may start again while it plays. Any other type is skipped while marked active, and only
  // a stop clears that mark.
  if (e == nullptr || (e->type != 0 && e->active)) return;
  FMOD::Channel channel;
  system_.playSound(FMOD_CHANNEL_FREE, e->sound, true, &channel);
  channel.setVolume(e->volume);
  channel.setPaused(false);
  e->channel = channel;
  e->active = true;
  // A type-4 entry goes to the music group and every other type to the effects group.
  channel.setChannelGroup(e->type == 4 ? musicGroup_ : fxGroup_);
}

void MenuSoundPlayer::stopSound(const std::string& name) {
  SoundEntry* e = findEntry(name);
  if (e == nullptr) return;
  e->channel.stop();  // an entry never played holds an inert channel: nothing is touched
  e->active = false;
}

void MenuSoundPlayer::stopAllSounds() {
  for (auto& e : entries_) {
    e->channel.stop();
    e->active = false;
  }
}

void MenuSoundPlayer::update() {
  if (!enabled_) return;
  for (auto& e : entries_) {
    if (e->type != 4) continue;
    // An inactive music entry is faded out; an active one is faded in towards its list volume.
    if (!e->active)
      SoundFade::out(*e);
    else
      SoundFade::in(*e, e->volume);
  }
  const SoundManager& manager = SoundManager::get();
  // The volumes are copied every enabled frame, so changes made in the sound manager reach the
  // menu.
  musicGroup_.setVolume(manager.getMusicVolume());
  fxGroup_.setVolume(manager.getFxVolume());
  system_.update();
}
