#pragma once
// Our small sound library with the shape of the FMOD Ex object interface that
// the game's sound code is written against: a system that owns sounds,
// channels, two kinds of channel group, an ambient reverb and a 3D listener.
// It plays through OpenAL Soft (EFX for the reverb) and decodes files with
// libsndfile (WAV, Ogg Vorbis). Streams are refilled on a thread of the
// system, so music keeps playing while nobody calls update.
//
// Every object here is a small value handle (system id, slot, generation).
// A handle whose system was released, or whose channel has finished or was
// taken by a newer sound, is inert: calls through it do nothing, return
// FMOD_ERR_INVALID_HANDLE and read back zeros. All calls come from one
// thread (the game's main thread); only the system's own refill thread runs
// beside it.
#include <cstdint>
#include <string>

typedef int FMOD_RESULT;
typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_INITFLAGS;

enum : int {
  FMOD_OK = 0,
  FMOD_ERR_FILE_NOTFOUND = 23,
  FMOD_ERR_FORMAT = 25,
  FMOD_ERR_INVALID_HANDLE = 36,
  FMOD_ERR_INVALID_PARAM = 37,
  FMOD_ERR_OUTPUT_INIT = 60,
};

// Mode flags, by their published values.
constexpr FMOD_MODE FMOD_DEFAULT = 0x00;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x01;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x02;
constexpr FMOD_MODE FMOD_2D = 0x08;
constexpr FMOD_MODE FMOD_3D = 0x10;
constexpr FMOD_MODE FMOD_HARDWARE = 0x20;

constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

/// Any free channel (the oldest busy one is taken when none is free).
constexpr int FMOD_CHANNEL_FREE = -1;

/// A position, velocity or direction in the game's left-handed frame (x right, y up, z ahead).
struct FMOD_VECTOR {
  float x, y, z;
};

/// The ambient reverb record, fields in the published order; levels in millibels.
struct FMOD_REVERB_PROPERTIES {
  int Instance;
  int Environment;
  float EnvDiffusion;
  int Room;
  int RoomHF;
  int RoomLF;
  float DecayTime;
  float DecayHFRatio;
  float DecayLFRatio;
  int Reflections;
  float ReflectionsDelay;
  int Reverb;
  float ReverbDelay;
  float ModulationTime;
  float ModulationDepth;
  float HFReference;
  float LFReference;
  float Diffusion;
  float Density;
  unsigned int Flags;
};

/// The reverb that is off: what a new system reports as its ambient reverb.
extern const FMOD_REVERB_PROPERTIES FMOD_PRESET_OFF;

namespace FMOD {

class Sound;
class Channel;
class ChannelGroup;

/// One output (an OpenAL device and context) with its sounds, channels and groups.
class System {
 public:
  /// Opens the output and makes the channel pool; 0 channels or a second init is refused.
  FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
  /// Stops everything, frees sounds, channels and groups and closes the output; the handle stays, inert.
  FMOD_RESULT close();
  /// close, then forgets the system: every handle to it is inert from now on.
  FMOD_RESULT release();
  /// Per-frame housekeeping: frees the channels that have finished.
  FMOD_RESULT update();

  /// Loads and decodes a whole file (mono for 3D sounds); FMOD_ERR_FILE_NOTFOUND when it is not
  /// there, FMOD_ERR_FORMAT when it cannot be read (getFileProblem says why).
  FMOD_RESULT createSound(const char* path, FMOD_MODE mode, void* exinfo, Sound* sound);
  /// Opens a file to be decoded while it plays; the same results as createSound.
  FMOD_RESULT createStream(const char* path, FMOD_MODE mode, void* exinfo, Sound* sound);
  /// What was wrong with the file the last createSound or createStream found (empty when it read
  /// well or was not there). With FMOD_OK the file was damaged but usable: a sound whose data is
  /// cut short of its header's length plays the part that is there.
  std::string getFileProblem();
  /// A group whose volume scales its channels; the name is ignored.
  FMOD_RESULT createChannelGroup(const char* name, ChannelGroup* group);
  /// Starts the sound on a channel (FMOD_CHANNEL_FREE: any), paused or not; the channel goes to out.
  FMOD_RESULT playSound(int channelIndex, Sound sound, bool paused, Channel* out);

  /// Doppler scale, distance factor (units per metre) and roll-off scale of 3D sounds.
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  /// Listener 0's position, velocity, forward and up; a degenerate orientation keeps the previous one.
  FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  /// Sets the ambient reverb that every channel sends to.
  FMOD_RESULT setReverbAmbientProperties(const FMOD_REVERB_PROPERTIES* properties);
  /// The ambient reverb last set (FMOD_PRESET_OFF on a new system).
  FMOD_RESULT getReverbAmbientProperties(FMOD_REVERB_PROPERTIES* properties);

  /// Test output: renders frames of interleaved float stereo from a loopback system
  /// (see setLoopbackOutput); FMOD_ERR_INVALID_HANDLE for any other system. Calls of any
  /// lengths join into one continuous output.
  FMOD_RESULT renderLoopback(float* interleavedStereo, int frames);
  /// Channels now playing (paused ones included).
  int getChannelsPlaying();
  /// Whether the system is live (made by FMOD_System_Create and not released).
  bool isValid() const;
  /// Whether the output is a real device (false: loopback, or silent because no device opened).
  bool hasDevice();

  /// The handle's system id (0 = none).
  uint32_t id() const { return id_; }
  explicit System(uint32_t id = 0) : id_(id) {}
  bool operator==(const System& o) const { return id_ == o.id_; }
  bool operator!=(const System& o) const { return id_ != o.id_; }

 private:
  uint32_t id_;
};

/// A loaded or streamed sound of a system.
class Sound {
 public:
  /// FMOD_LOOP_OFF or FMOD_LOOP_NORMAL for the next plays (other bits are kept from creation).
  FMOD_RESULT setMode(FMOD_MODE mode);
  /// The distance at which a 3D sound starts to fade, and the one past which it fades no more.
  FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
  /// Frees the sound now and stops its channels.
  FMOD_RESULT release();
  /// Whether the handle names a live sound.
  bool isValid() const;

  Sound() = default;
  Sound(uint32_t system, uint32_t slot, uint32_t generation) : system_(system), slot_(slot), generation_(generation) {}
  uint32_t system() const { return system_; }
  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  bool operator==(const Sound& o) const { return system_ == o.system_ && slot_ == o.slot_ && generation_ == o.generation_; }

 private:
  uint32_t system_ = 0;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

/// One playing instance of a sound.
class Channel {
 public:
  /// Position and velocity of a 3D channel, in the game's frame.
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
  /// The channel's own volume (scaled by its group's).
  FMOD_RESULT setVolume(float volume);
  /// The channel's own volume; 0 for a channel that has stopped.
  FMOD_RESULT getVolume(float* volume);
  /// Pauses or resumes.
  FMOD_RESULT setPaused(bool paused);
  /// Moves the channel into a group of its system.
  FMOD_RESULT setChannelGroup(ChannelGroup group);
  /// Whether it still plays (true while paused); false once it ended or was stopped.
  FMOD_RESULT isPlaying(bool* playing);
  /// Stops at once; the handle becomes inert.
  FMOD_RESULT stop();
  /// Whether the handle names a live channel.
  bool isValid() const;

  Channel() = default;
  Channel(uint32_t system, uint32_t slot, uint32_t generation)
      : system_(system), slot_(slot), generation_(generation) {}
  uint32_t system() const { return system_; }
  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  bool operator==(const Channel& o) const {
    return system_ == o.system_ && slot_ == o.slot_ && generation_ == o.generation_;
  }

 private:
  uint32_t system_ = 0;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

/// A volume shared by the channels put into it.
class ChannelGroup {
 public:
  /// The group's volume; every channel in it plays at channel volume x group volume.
  FMOD_RESULT setVolume(float volume);
  /// The group's volume.
  FMOD_RESULT getVolume(float* volume);
  /// Whether the handle names a live group.
  bool isValid() const;

  ChannelGroup() = default;
  ChannelGroup(uint32_t system, uint32_t slot) : system_(system), slot_(slot) {}
  uint32_t system() const { return system_; }
  uint32_t slot() const { return slot_; }

 private:
  uint32_t system_ = 0;
  uint32_t slot_ = 0;  // 1-based; 0 = the system's master group
};

/// Selects the output of systems initialised from now on: a sample rate > 0 gives
/// loopback systems that only play through System::renderLoopback (tests); 0 the sound device.
void setLoopbackOutput(int sampleRate);

}  // namespace FMOD

/// Makes a new, uninitialised system.
FMOD_RESULT FMOD_System_Create(FMOD::System* system);
