#pragma once
// The component through which an entity owns and plays named sounds: 3D
// effects placed at the entity (plus an offset) that fade by the listener's
// distance, 2D effects, and music with its fades. Volumes change by fixed
// steps of 0.05 per update, whatever the frame time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"
#include "platform/fmod/fmod.h"

/// One loaded sound of a SoundComp (the menu's player uses the same record).
struct SoundEntry {
  std::string name;        ///< File name without folder and extension.
  int type = 0;            ///< 0 3D effect, 1 2D stream, 2 3D loop, 3 stream at music volume, 4 looping music.
  bool active = false;     ///< The sound is wanted.
  bool autoplay = false;   ///< Played by the component's init.
  bool stopped = true;     ///< Explicitly stopped: keeps a type 2 loop from restarting.
  float minDistance = 1.0f;
  float maxDistance = 200.0f;
  float volume = 1.0f;     ///< Volume of the last play, before the group factor.
  FMOD::Sound sound;       ///< Inert when the file could not be opened.
  FMOD::Channel channel;   ///< Of the last play; inert before the first.
};

/// The steps of the fades; 0.05 of volume per call.
namespace SoundFade {
/// Lowers the channel by one step; at 0 it stops and the entry goes inactive.
void out(SoundEntry& entry);
/// Raises the channel by one step, no higher than target.
void in(SoundEntry& entry, float target);
}  // namespace SoundFade

class SoundComp : public Component {
 public:
  /// Takes the registration name and the sound manager's current system.
  explicit SoundComp(const std::string& name);
  /// Leaves the sound manager's tables.
  ~SoundComp() override;
  /// Inactive, and every wanted sound silenced (its channel keeps running, to fade back in).
  void deactivate() override;
  /// Marked for removal and unregistered.
  void markForRemoval() override;
  /// Plays the autoplay sounds, then registers with the sound manager.
  void init() override;
  /// Per frame (from the sound manager): the distance and fade rules.
  void update() override;
  /// Axes at the sound position (not for the background music).
  void renderDebug() override;

  /// Added to the owner's position for 3D sounds.
  void setOffset(const Vector3& offset) { offset_ = offset; }
  /// loadSound with the distances 1 and 200.
  void addSound(const std::string& name, int type, const std::string& folder, bool autoplay);
  /// Loads folder + name (+ extension by type); a name already loaded keeps its first load.
  void loadSound(const std::string& name, int type, bool autoplay, float minDistance, float maxDistance,
                 const std::string& folder);
  /// play at the sound list's volume for the name (1 when it has none).
  void playSound(const std::string& name, bool noRestart);
  /// Starts the sound at the volume (times the music or effects volume by type).
  void play(const std::string& name, float volume, bool noRestart);
  /// Stops the sound at once and keeps it stopped.
  void stopSound(const std::string& name);
  /// Stops every sound's channel at once.
  void stopAllSounds();
  /// Every sound unwanted: each fades out by its rule.
  void fadeOutAll();
  /// Makes the sound the only wanted one (nothing when it is wanted already).
  void changeBackgroundMusic(const std::string& name);
  /// Whether the sound is wanted; false for a name not loaded.
  bool isSoundActive(const std::string& name) const;

  /// The distance and fade rules for every sound, against the listener's position.
  void updateSounds(const Vector3& listener);

  /// The registration name.
  const std::string& getName() const { return name_; }
  /// The offset of 3D sounds.
  const Vector3& getOffset() const { return offset_; }
  /// The entry of a name, or null.
  SoundEntry* findEntry(const std::string& name) const;
  /// The entries in load order.
  const std::vector<std::unique_ptr<SoundEntry>>& getEntries() const { return entries_; }

 private:
  Vector3 ownerPosition() const;

  FMOD::System system_;
  std::vector<std::unique_ptr<SoundEntry>> entries_;
  std::map<std::string, SoundEntry*> entriesByName_;
  Vector3 offset_;
  std::string name_;
  Vector3 lastPosition_;
};
