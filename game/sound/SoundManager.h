#pragma once
// The game's one owner of the sound system: the music and effects groups with
// their volumes, the sound list, the 3D listener between the player and the
// camera, the ambient reverb presets and the sound components by name, which
// level scripts play, stop and fade.
#include <map>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/Vector3.h"
#include "game/sound/SoundParams.h"
#include "platform/fmod/fmod.h"

/// A game vector as the sound system's.
inline FMOD_VECTOR fmodVector(const Vector3& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }

class CameraComp;
class Event;
class SoundComp;

class SoundManager : public Singleton<SoundManager> {
 public:
  SoundManager() = default;
  /// Releases the system and forgets the tables.
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  /// A new system with its two groups, 3D settings and reverb; reads the sound list; listens for pause and resume.
  void init();
  /// True between init and release.
  bool isInitialised() const { return initialised; }
  /// Per frame: group volumes, listener, the registered components, the system (nothing while paused).
  void update();
  /// Closes and releases the system and empties the tables; safe to repeat.
  void release();

  /// Adds the component under its name unless that name is taken.
  void registerComponent(SoundComp* component);
  /// Forgets the component (a component that is not registered changes nothing).
  void unregisterComponent(SoundComp* component);
  /// The sound list's entry of that name, or null.
  const SoundParams* findParams(const std::string& name) const;

  /// Music volume (music group and music-type sounds).
  float getMusicVolume() const { return musicVolume; }
  /// Sets the music volume (not clamped); it reaches the group at the next update.
  void setMusicVolume(float volume) { musicVolume = volume; }
  /// Effects volume (effects group and effect-type sounds).
  float getFxVolume() const { return fxVolume; }
  /// Sets the effects volume (not clamped); it reaches the group at the next update.
  void setFxVolume(float volume) { fxVolume = volume; }

  /// The cave preset as the ambient reverb.
  void setCaveReverb();
  /// The underwater preset as the ambient reverb.
  void setUnderwaterReverb();
  /// The ambient reverb as it was at init.
  void restoreReverb();

  /// Plays the sound of the component registered under that name (restarting it).
  void playSound(const std::string& component, const std::string& sound);
  /// Stops the sound of the named component.
  void stopSound(const std::string& component, const std::string& sound);
  /// Switches the named component's music to the sound.
  void changeBackgroundMusic(const std::string& component, const std::string& sound);
  /// Lets every sound of the named component fade out.
  void fadeOutAllSound(const std::string& component);

  /// The component registered under the name, or null.
  SoundComp* findComponent(const std::string& name) const;
  /// The current system (inert before init and after release).
  FMOD::System getSystem() const { return system; }
  /// The music group of the current system.
  FMOD::ChannelGroup getMusicGroup() const { return musicGroup; }
  /// The effects group of the current system.
  FMOD::ChannelGroup getFxGroup() const { return fxGroup; }
  /// The last listener position handed to the system.
  const Vector3& getListenerPosition() const { return listenerPosition; }
  /// The last listener forward vector (from the player towards the camera).
  const Vector3& getListenerForward() const { return listenerForward; }
  /// Whether "pause_game" is in force.
  bool isPaused() const { return paused; }
  /// Reads the sound list from another file from the next init on (tests).
  void setSoundListFile(const std::string& path) { soundListFile = path; }
  /// Components in registration order.
  const std::vector<SoundComp*>& getComponents() const { return componentList; }

 private:
  void updateListener();
  void onPauseGame(Event&) { paused = true; }
  void onResumeGame(Event&) { paused = false; }

  std::map<std::string, SoundParams> params;
  std::map<std::string, SoundComp*> components;
  std::vector<SoundComp*> componentList;
  float musicVolume = 1.0f;
  float fxVolume = 1.0f;
  bool initialised = false;
  bool paused = false;
  FMOD::System system;
  Vector3 listenerPosition;
  Vector3 listenerForward;
  Vector3 listenerUp = Vector3(0, 1, 0);
  FMOD::ChannelGroup musicGroup;
  FMOD::ChannelGroup fxGroup;
  FMOD_REVERB_PROPERTIES savedReverb = FMOD_PRESET_OFF;
  std::string soundListFile = "data/audio/sounds_params.xml";
  CameraComp* camera = nullptr;  // found at the first update of a level
  bool cameraSearched = false;
};
