/*
 * Owns a component's named sounds and applies their playback and fade rules. loadSound opens each
 * file once and stores an entry that entries_ owns and entriesByName_ indexes. play starts a
 * channel paused, sets its volume (scaled by the music or effects volume) and, for 3D types, its
 * position, then unpauses it. init plays the autoplay entries and registers the component with
 * SoundManager, whose update calls update each frame while the component is active. updateSounds
 * then moves each channel 0.05 toward its target or toward silence, by type; the active flag marks
 * a sound as wanted.
 */
#include "game/sound/SoundComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/services/IDebugDraw.h"
#include "game/sound/SoundFile.h"
#include "game/sound/SoundManager.h"

namespace {

// Volume change per fade call: a fade from 1 to 0 takes 20 updates.
const float kFadeStep = 0.05f;


// Types 3 and 4 scale by the music volume; every other type scales by the effects volume.
bool isMusicType(int type) { return type == 3 || type == 4; }

}  // namespace

// Example: 0.12 becomes 0.07, then 0.02, then -0.03, which is clamped to 0; the channel is then
// stopped and the entry is unwanted, three calls in all.
void SoundFade::out(SoundEntry& entry) {
  float v = 0.0f;
  entry.channel.getVolume(&v);
  v -= kFadeStep;
  entry.channel.setVolume(v);
  if (v <= 0.0f) {
    entry.channel.setVolume(0.0f);
    entry.channel.stop();
    entry.active = false;
  }
}

// Example with target 0.6: 0.58 plus 0.05 is 0.63, which is clamped to 0.6. The active flag is
// left unchanged.
void SoundFade::in(SoundEntry& entry, float target) {
  float v = 0.0f;
  entry.channel.getVolume(&v);
  v += kFadeStep;
  entry.channel.setVolume(v > target ? target : v);
}

// Sounds are created on the system the manager holds when the component is built.
SoundComp::SoundComp(const std::string& name) : system_(SoundManager::get().getSystem()), name_(name) {}

// Leaves the manager's list so that its per-frame loop cannot reach a destroyed component.
SoundComp::~SoundComp() { SoundManager::get().unregisterComponent(this); }

Vector3 SoundComp::ownerPosition() const { return owner_ ? owner_->getPosition() : Vector3(); }

void SoundComp::addSound(const std::string& name, int type, const std::string& folder, bool autoplay) {
  loadSound(name, type, autoplay, 1.0f, 200.0f, folder);
}

void SoundComp::loadSound(const std::string& name, int type, bool autoplay, float minDistance, float maxDistance,
                          const std::string& folder) {
  // The first load of a name wins, and later arguments are ignored. A sound list entry replaces
  // maxDistance, and replaces type when its type is 0 or more; minDistance is kept.
  if (entriesByName_.count(name)) return;
  if (const SoundParams* p = SoundManager::get().findParams(name)) {
    maxDistance = p->maxDistance;
    if (p->type >= 0) type = p->type;
  }
  // Types 1, 3 and 4 are 2D streams, and only type 4 loops. Types 0 and 2 are 3D sounds loaded
  // whole.
  const bool stream = type == 1 || type == 3 || type == 4;
  const FMOD_MODE mode = stream ? (FMOD_2D | FMOD_HARDWARE | (type == 4 ? FMOD_LOOP_NORMAL : 0))
                                : (FMOD_3D | FMOD_HARDWARE);
  // The entry is kept either way: playing it is silent, and the level goes on.
  FMOD::Sound sound = openSoundFile(system_, folder + name, stream, mode, "sound \"" + name + "\" of " + name_);
  sound.set3DMinMaxDistance(minDistance, maxDistance);
  sound.setMode((type == 2 || type == 4) ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);

  // Each entry is held through a unique_ptr, so the raw pointers in entriesByName_ stay valid when
  // entries_ grows.
  std::unique_ptr<SoundEntry> entry(new SoundEntry);
  entry->name = name;
  entry->type = type;
  entry->autoplay = autoplay;
  entry->stopped = !autoplay;
  entry->minDistance = minDistance;
  entry->maxDistance = maxDistance;
  entry->sound = sound;
  entriesByName_[name] = entry.get();
  entries_.push_back(std::move(entry));
}

SoundEntry* SoundComp::findEntry(const std::string& name) const {
  auto it = entriesByName_.find(name);
  return it == entriesByName_.end() ? nullptr : it->second;
}

void SoundComp::playSound(const std::string& name, bool noRestart) {
  const SoundParams* p = SoundManager::get().findParams(name);
  play(name, p ? p->volume : 1.0f, noRestart);
}

void SoundComp::play(const std::string& name, float volume, bool noRestart) {
  SoundEntry* e = findEntry(name);
  if (e == nullptr) return;
  // Types 2 to 4 do not start again while wanted. Types 0 and 1 start a new channel on each call
  // unless noRestart is set, and the entry keeps only the newest channel.
  if (e->type != 0 && e->type != 1 && e->active) return;
  if (noRestart && e->active) return;
  SoundManager& manager = SoundManager::get();
  FMOD::Channel channel;
  // The channel starts paused, so its volume and position are set before anything is heard.
  system_.playSound(FMOD_CHANNEL_FREE, e->sound, true, &channel);
  float v;
  if (isMusicType(e->type)) {
    // Example: a volume of 0.8 with a music volume of 0.5 gives 0.4.
    v = volume * manager.getMusicVolume();
  } else {
    const Vector3 p = ownerPosition() + offset_;
    v = volume * manager.getFxVolume();
    if (e->type != 1) {
      const FMOD_VECTOR at = fmodVector(p), still{0.0f, 0.0f, 0.0f};
      channel.set3DAttributes(&at, &still);
      lastPosition_ = p;
      // Beyond maxDistance the sound starts silent, and updateSounds fades it in once the listener
      // comes within range.
      if (p.distance(manager.getListenerPosition()) >= e->maxDistance) v = 0.0f;
    }
  }
  channel.setVolume(v);
  channel.setPaused(false);
  e->channel = channel;
  e->active = true;
  e->stopped = false;
  e->volume = volume;
  // Only type 4 is put in the music group. Type 3 uses the music volume but joins the effects
  // group.
  channel.setChannelGroup(e->type == 4 ? manager.getMusicGroup() : manager.getFxGroup());
}

void SoundComp::stopSound(const std::string& name) {
  SoundEntry* e = findEntry(name);
  if (e == nullptr) return;
  e->channel.stop();
  e->active = false;
  // stopped keeps updateSounds from restarting a type 2 loop.
  e->stopped = true;
}

// stopped is left unchanged, so a type 2 loop that had been playing starts again at the next
// update while the listener is in range.
void SoundComp::stopAllSounds() {
  for (auto& e : entries_) {
    e->channel.stop();
    e->active = false;
  }
}

// Only the wanted flag is cleared. updateSounds then fades type 4 out; it skips types 0, 1 and 3
// while they are unwanted, and restarts a type 2 loop that is still in range.
void SoundComp::fadeOutAll() {
  for (auto& e : entries_) e->active = false;
}

void SoundComp::changeBackgroundMusic(const std::string& name) {
  SoundEntry* e = findEntry(name);
  // Music that is already wanted is not restarted.
  if (e != nullptr && e->active) return;
  const SoundParams* p = SoundManager::get().findParams(name);
  const float v = p ? p->volume : 1.0f;
  // Every sound is marked unwanted first so that play can start a type 2 to 4 entry. The old music
  // then fades out over up to 20 updates, while the new music starts at full volume. A name that
  // is not loaded still leaves every sound unwanted.
  for (auto& other : entries_) other->active = false;
  play(name, v, false);
}

bool SoundComp::isSoundActive(const std::string& name) const {
  const SoundEntry* e = findEntry(name);
  return e != nullptr && e->active;
}

void SoundComp::updateSounds(const Vector3& listener) {
  SoundManager& manager = SoundManager::get();
  const Vector3 base = ownerPosition();
  for (auto& owned : entries_) {
    SoundEntry& e = *owned;
    // The same split as play: music types (3 and 4) at the music volume, the others at the
    // effects volume. A fade-in toward the other factor would pull a 2D effect (type 1) up to
    // the music's level and a music stream (type 3) to the effects' level: the volume a sound
    // starts at must be the volume it fades in to.
    const float target = e.volume * (isMusicType(e.type) ? manager.getMusicVolume() : manager.getFxVolume());
    switch (e.type) {
      case 0:
      case 1: {
        // active follows isPlaying, so a one-shot that has finished becomes unwanted.
        if (!e.active) break;
        Vector3 p = base;
        if (e.type == 0) {
          p = p + offset_;
          // The velocity is the unit direction moved since the last position, not a speed.
          Vector3 velocity = p - lastPosition_;
          velocity.normalize();
          const FMOD_VECTOR at = fmodVector(p), vel = fmodVector(velocity);
          e.channel.set3DAttributes(&at, &vel);
          lastPosition_ = p;
        }
        // Type 1 measures its distance from the owner's position without the offset.
        const float d = p.distance(listener);
        bool playing = false;
        e.channel.isPlaying(&playing);
        e.active = playing;
        if (d >= e.maxDistance)
          SoundFade::out(e);
        else
          SoundFade::in(e, target);
        break;
      }
      case 2: {
        // A loop that was stopped explicitly stays off.
        if (e.stopped) break;
        const Vector3 p = base + offset_;
        Vector3 velocity = p - lastPosition_;
        velocity.normalize();
        lastPosition_ = p;
        const FMOD_VECTOR at = fmodVector(p), vel = fmodVector(velocity);
        const float d = p.distance(listener);
        if (d < e.maxDistance) {
          e.channel.set3DAttributes(&at, &vel);
          SoundFade::in(e, target);
          if (!e.active) {
            // A loop that was faded out by distance starts again, from silence.
            float v = 0.0f;
            e.channel.getVolume(&v);
            // Example: after a full fade-out the old volume is 0, so the new channel starts at
            // 0.05 instead of at the full volume that playSound sets.
            v += kFadeStep;
            // The old channel may still run (a fade-out that was asked in range): it must
            // not be left looping with nobody holding it.
            e.channel.stop();
            playSound(e.name, false);
            e.channel.setVolume(v > target ? target : v);
          }
        } else if (e.active) {
          e.channel.set3DAttributes(&at, &vel);
          SoundFade::out(e);
        }
        bool playing = false;
        e.channel.isPlaying(&playing);
        e.active = playing;
        break;
      }
      case 3: {
        // While it plays, a type 3 stream fades toward its target; once it ends, it becomes
        // unwanted.
        if (!e.active) break;
        bool playing = false;
        e.channel.isPlaying(&playing);
        if (playing)
          SoundFade::in(e, target);
        else
          e.active = false;
        break;
      }
      case 4:
        // Unwanted music steps down until SoundFade::out stops it at 0.
        if (!e.active)
          SoundFade::out(e);
        else
          SoundFade::in(e, target);
        break;
      default:
        break;
    }
  }
}

void SoundComp::init() {
  for (auto& e : entries_) {
    if (!e->autoplay) continue;
    const SoundParams* p = SoundManager::get().findParams(e->name);
    play(e->name, p ? p->volume : 1.0f, false);
  }
  // A component whose name is already registered is not added, so the manager does not update it.
  SoundManager::get().registerComponent(this);
}

void SoundComp::update() {
  if (isActive()) updateSounds(SoundManager::get().getListenerPosition());
}

void SoundComp::deactivate() {
  Component::deactivate();
  // The channels keep running, so after reactivation the fades raise them from 0 again.
  for (auto& e : entries_)
    if (e->active) e->channel.setVolume(0.0f);
}

void SoundComp::markForRemoval() {
  Component::markForRemoval();
  SoundManager::get().unregisterComponent(this);
}

void SoundComp::renderDebug() {
  // The background music component has no position to draw.
  if (name_ == "background_music") return;
  IDebugDraw* draw = IDebugDraw::current();
  if (draw == nullptr) return;
  const Vector3 p = ownerPosition() + offset_;
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, p.x, p.y, p.z);
  draw->setWorldTransform(world);
  draw->drawDebugAxes();
}
