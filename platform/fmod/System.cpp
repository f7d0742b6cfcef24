// The systems behind the handles of fmod.h: one OpenAL device and context
// each, a fixed pool of sources as channels, decoded sounds in AL buffers,
// streams refilled by the system's own thread, and one EFX reverb slot.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/fmod/AudioDecoder.h"
#include "platform/fmod/fmod.h"

const FMOD_REVERB_PROPERTIES FMOD_PRESET_OFF = {0,      -1,     1.0f,   -10000, -10000, 0,      1.0f,
                                                1.0f,   1.0f,   -2602,  0.007f, 200,    0.011f, 0.25f,
                                                0.0f,   5000.0f, 250.0f, 0.0f,  0.0f,   0x33fu};

namespace FMOD {
namespace {

using detail::AudioDecoder;

constexpr int kStreamBuffers = 4;
// About 0.74 s at 44.1 kHz per buffer, three seconds queued: the refill thread
// wakes every 10 ms, but on a machine whose cores the software renderer keeps
// busy it may not be scheduled for a while, and the music must not run dry then.
constexpr int kStreamFrames = 32768;
constexpr int kRenderChunk = 1024;
// Every block the loopback device mixes is a whole number of these frames. OpenAL Soft
// 1.19's reverb cross-fades over 128 frames after each change of its settings, in steps it
// rounds down to multiples of four; a block that leaves it fewer than four frames of the fade
// gives it a step of none, and its filter then writes on past the end of its buffer (a crash,
// or a corrupted heap). Blocks of whole quads keep every step a multiple of four.
constexpr int kRenderQuantum = 4;
static_assert(kRenderChunk % kRenderQuantum == 0, "the device's blocks are whole quads");

struct SoundData {
  uint32_t generation = 1;
  bool live = false;
  bool stream = false;
  FMOD_MODE mode = 0;
  float minDistance = 1.0f;
  float maxDistance = 10000.0f;
  std::string path;
  ALuint buffer = 0;  // whole-file sounds
};

struct ChannelData {
  uint32_t generation = 1;
  bool busy = false;
  ALuint source = 0;
  uint32_t soundSlot = 0;
  uint32_t group = 0;
  float volume = 1.0f;
  bool paused = false;
  bool is3D = false;
  bool loop = false;
  uint64_t order = 0;
  // Streams only.
  std::unique_ptr<AudioDecoder> decoder;
  ALuint buffers[kStreamBuffers] = {0, 0, 0, 0};
  bool streamEnded = false;
};

struct GroupData {
  bool live = false;
  float volume = 1.0f;
};

void toAl(const FMOD_VECTOR& v, ALfloat* out) {
  // The game is left-handed (z ahead), OpenAL right-handed (-z ahead).
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

float millibels(int mb) { return std::pow(10.0f, static_cast<float>(mb) / 2000.0f); }

std::atomic<int> g_loopbackRate{0};

// The output device is opened once for the process and shared by every system, each
// with a context of its own: the device mixes them into one stream, as a sound card's
// shared mode does (two devices could not share an exclusive output, and a wave-file
// output opened twice would have two writers on one file).
std::mutex g_sharedDeviceMutex;
ALCdevice* g_sharedDevice = nullptr;
int g_sharedDeviceUsers = 0;

ALCdevice* openSharedDevice() {
  std::lock_guard<std::mutex> lock(g_sharedDeviceMutex);
  if (g_sharedDevice == nullptr) g_sharedDevice = alcOpenDevice(nullptr);
  if (g_sharedDevice != nullptr) ++g_sharedDeviceUsers;
  return g_sharedDevice;
}

void closeSharedDevice() {
  std::lock_guard<std::mutex> lock(g_sharedDeviceMutex);
  if (g_sharedDeviceUsers > 0 && --g_sharedDeviceUsers == 0) {
    alcCloseDevice(g_sharedDevice);
    g_sharedDevice = nullptr;
  }
}

// The context each thread last made current: OpenAL checks the context on every
// switch, which would cost more than the calls it guards on a busy frame.
thread_local ALCcontext* t_current = nullptr;

class SystemImpl {
 public:
  explicit SystemImpl(uint32_t id) : id_(id) {}
  ~SystemImpl() { close(); }

  FMOD_RESULT init(int maxChannels) {
    if (context_ != nullptr || maxChannels <= 0) return FMOD_ERR_INVALID_PARAM;
    const int loopbackRate = g_loopbackRate.load();
    if (loopbackRate > 0) {
      device_ = alcLoopbackOpenDeviceSOFT(nullptr);
      loopback_ = true;
      rate_ = loopbackRate;
    } else {
      // The user's OpenAL configuration chooses the device; only when it cannot open
      // does the game fall back to playing into nowhere.
      device_ = openSharedDevice();
      shared_ = device_ != nullptr;
      if (device_ == nullptr) {
        std::fprintf(stderr, "sound: no output device could be opened; the game runs silent\n");
        device_ = alcLoopbackOpenDeviceSOFT(nullptr);
        loopback_ = true;
        paced_ = true;  // our thread plays the device's part, in real time, into nowhere
        rate_ = 44100;
      }
    }
    if (device_ == nullptr) return FMOD_ERR_OUTPUT_INIT;
    std::vector<ALCint> attrs = {ALC_MAX_AUXILIARY_SENDS, 1, ALC_MONO_SOURCES, std::max(maxChannels, 16)};
    if (loopback_) {
      const ALCint extra[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                              ALC_FREQUENCY, rate_};
      attrs.insert(attrs.end(), std::begin(extra), std::end(extra));
    }
    attrs.push_back(0);
    context_ = alcCreateContext(device_, attrs.data());
    if (context_ == nullptr) {
      closeDevice();
      return FMOD_ERR_OUTPUT_INIT;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    current();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    efx_ = alcIsExtensionPresent(device_, "ALC_EXT_EFX") == ALC_TRUE;
    if (efx_) {
      alGetError();
      alGenAuxiliaryEffectSlots(1, &slot_);
      alGenEffects(1, &effect_);
      alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
      eaxReverb_ = alGetError() == AL_NO_ERROR;
      if (!eaxReverb_) alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
      if (alGetError() != AL_NO_ERROR) efx_ = false;
    }
    reverb_ = FMOD_PRESET_OFF;
    applyReverb();
    channels_.resize(static_cast<size_t>(maxChannels));
    for (ChannelData& c : channels_) {
      alGenSources(1, &c.source);
      if (efx_) alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot_), 0, AL_FILTER_NULL);
    }
    groups_.resize(1);  // slot 0: the master group of channels put in no group
    groups_[0].live = true;
    aheadFrames_ = 0;
    quit_ = false;
    thread_ = std::thread([this] { refillLoop(); });
    return FMOD_OK;
  }

  FMOD_RESULT close() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
      }
      wake_.notify_all();
      thread_.join();
    }
    if (context_ == nullptr) return FMOD_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    current();
    for (ChannelData& c : channels_) {
      freeChannel(c);
      alDeleteSources(1, &c.source);
    }
    channels_.clear();
    for (SoundData& s : sounds_)
      if (s.buffer != 0) alDeleteBuffers(1, &s.buffer);
    sounds_.clear();
    groups_.clear();
    if (efx_) {
      alDeleteAuxiliaryEffectSlots(1, &slot_);
      alDeleteEffects(1, &effect_);
    }
    alcSetThreadContext(nullptr);
    t_current = nullptr;
    alcDestroyContext(context_);
    context_ = nullptr;
    closeDevice();
    return FMOD_OK;
  }

  void closeDevice() {
    if (shared_)
      closeSharedDevice();
    else
      alcCloseDevice(device_);
    device_ = nullptr;
    shared_ = false;
    loopback_ = false;
    paced_ = false;
  }

  FMOD_RESULT update() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    for (ChannelData& c : channels_) reapIfFinished(c);
    return FMOD_OK;
  }

  FMOD_RESULT createSound(const char* path, FMOD_MODE mode, bool stream, Sound* out) {
    *out = Sound();
    std::lock_guard<std::mutex> lock(mutex_);
    fileProblem_.clear();
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    const bool is3D = (mode & FMOD_3D) != 0;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path ? path : "", is3D, &fileProblem_);
    if (!decoder) return fileProblem_.empty() ? FMOD_ERR_FILE_NOTFOUND : FMOD_ERR_FORMAT;
    SoundData data;
    data.live = true;
    data.stream = stream;
    data.mode = mode;
    data.path = path;
    if (!stream) {
      const std::vector<int16_t> samples = decoder->readAll();
      if (samples.empty()) {
        if (fileProblem_.empty()) fileProblem_ = "the file holds no sound";
        return FMOD_ERR_FORMAT;
      }
      alGenBuffers(1, &data.buffer);
      alBufferData(data.buffer, decoder->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                   static_cast<ALsizei>(samples.size() * sizeof(int16_t)), decoder->sampleRate());
    }
    // Slots of released sounds are reused with a new generation.
    uint32_t slot = 0;
    while (slot < sounds_.size() && sounds_[slot].live) ++slot;
    if (slot == sounds_.size()) sounds_.emplace_back();
    data.generation = sounds_[slot].generation + 1;
    sounds_[slot] = std::move(data);
    *out = Sound(id_, slot, sounds_[slot].generation);
    return FMOD_OK;
  }

  std::string fileProblem() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileProblem_;
  }

  SoundData* sound(const Sound& s) {
    if (s.slot() >= sounds_.size()) return nullptr;
    SoundData& d = sounds_[s.slot()];
    return (d.live && d.generation == s.generation()) ? &d : nullptr;
  }

  FMOD_RESULT soundSetMode(const Sound& s, FMOD_MODE mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    SoundData* d = sound(s);
    if (d == nullptr) return FMOD_ERR_INVALID_HANDLE;
    d->mode = (d->mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));
    return FMOD_OK;
  }

  FMOD_RESULT soundSetDistances(const Sound& s, float minDistance, float maxDistance) {
    std::lock_guard<std::mutex> lock(mutex_);
    SoundData* d = sound(s);
    if (d == nullptr) return FMOD_ERR_INVALID_HANDLE;
    if (!(minDistance > 0.0f) || !(maxDistance >= minDistance)) return FMOD_ERR_INVALID_PARAM;
    d->minDistance = minDistance;
    d->maxDistance = maxDistance;
    return FMOD_OK;
  }

  FMOD_RESULT soundRelease(const Sound& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    SoundData* d = sound(s);
    if (d == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    for (ChannelData& c : channels_)
      if (c.busy && c.soundSlot == s.slot()) freeChannel(c);
    if (d->buffer != 0) alDeleteBuffers(1, &d->buffer);
    d->buffer = 0;
    d->live = false;
    d->path.clear();
    return FMOD_OK;
  }

  FMOD_RESULT createGroup(ChannelGroup* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    groups_.emplace_back();
    groups_.back().live = true;
    *out = ChannelGroup(id_, static_cast<uint32_t>(groups_.size() - 1));
    return FMOD_OK;
  }

  GroupData* group(const ChannelGroup& g) {
    if (g.slot() == 0 || g.slot() >= groups_.size()) return nullptr;
    return groups_[g.slot()].live ? &groups_[g.slot()] : nullptr;
  }

  FMOD_RESULT groupSetVolume(const ChannelGroup& g, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    GroupData* d = group(g);
    if (d == nullptr) return FMOD_ERR_INVALID_HANDLE;
    if (d->volume == volume) return FMOD_OK;
    d->volume = volume;
    current();
    for (ChannelData& c : channels_)
      if (c.busy && c.group == g.slot()) applyGain(c);
    return FMOD_OK;
  }

  FMOD_RESULT groupGetVolume(const ChannelGroup& g, float* volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    GroupData* d = group(g);
    *volume = d ? d->volume : 0.0f;
    return d ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
  }

  FMOD_RESULT playSound(const Sound& s, bool paused, Channel* out) {
    *out = Channel();
    std::lock_guard<std::mutex> lock(mutex_);
    SoundData* d = sound(s);
    if (d == nullptr || channels_.empty()) return FMOD_ERR_INVALID_HANDLE;
    current();
    ChannelData* c = takeChannel();
    const ALuint src = c->source;
    // A source keeps the stopped state of its last sound; stopped with a new queue it
    // would count every buffer as played, and the refill would drop them before the start.
    alSourceRewind(src);
    c->soundSlot = s.slot();
    c->group = 0;
    c->volume = 1.0f;
    c->paused = paused;
    c->is3D = (d->mode & FMOD_3D) != 0;
    c->loop = (d->mode & FMOD_LOOP_NORMAL) != 0;
    c->order = ++playCount_;
    c->streamEnded = false;
    alSourcei(src, AL_SOURCE_RELATIVE, c->is3D ? AL_FALSE : AL_TRUE);
    alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(src, AL_ROLLOFF_FACTOR, c->is3D ? rolloff_ : 0.0f);
    alSourcef(src, AL_REFERENCE_DISTANCE, d->minDistance);
    alSourcef(src, AL_MAX_DISTANCE, d->maxDistance);
    if (d->stream) {
      c->decoder = AudioDecoder::open(d->path, c->is3D);
      if (!c->decoder) {
        c->busy = false;
        ++c->generation;
        return FMOD_ERR_FILE_NOTFOUND;
      }
      alSourcei(src, AL_LOOPING, AL_FALSE);
      alSourcei(src, AL_BUFFER, 0);
      alGenBuffers(kStreamBuffers, c->buffers);
      for (ALuint b : c->buffers)
        if (fillBuffer(*c, b)) alSourceQueueBuffers(src, 1, &b);
    } else {
      alSourcei(src, AL_BUFFER, static_cast<ALint>(d->buffer));
      alSourcei(src, AL_LOOPING, c->loop ? AL_TRUE : AL_FALSE);
    }
    applyGain(*c);
    if (!paused) alSourcePlay(src);
    *out = Channel(id_, static_cast<uint32_t>(c - channels_.data()), c->generation);
    wake_.notify_all();
    return FMOD_OK;
  }

  ChannelData* channel(const Channel& ch) {
    if (ch.slot() >= channels_.size()) return nullptr;
    ChannelData& c = channels_[ch.slot()];
    if (!c.busy || c.generation != ch.generation()) return nullptr;
    current();
    reapIfFinished(c);
    return (c.busy && c.generation == ch.generation()) ? &c : nullptr;
  }

  FMOD_RESULT channelSet3D(const Channel& ch, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    if (c == nullptr) return FMOD_ERR_INVALID_HANDLE;
    if (!c->is3D) return FMOD_OK;
    ALfloat v[3];
    if (pos != nullptr) {
      toAl(*pos, v);
      alSourcefv(c->source, AL_POSITION, v);
    }
    if (vel != nullptr) {
      toAl(*vel, v);
      alSourcefv(c->source, AL_VELOCITY, v);
    }
    return FMOD_OK;
  }

  FMOD_RESULT channelSetVolume(const Channel& ch, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    if (c == nullptr) return FMOD_ERR_INVALID_HANDLE;
    volume = std::max(0.0f, volume);
    if (volume == c->volume) return FMOD_OK;  // a fade held at its target sets the same value every frame
    c->volume = volume;
    applyGain(*c);
    return FMOD_OK;
  }

  FMOD_RESULT channelGetVolume(const Channel& ch, float* volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    *volume = c ? c->volume : 0.0f;
    return c ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
  }

  FMOD_RESULT channelSetPaused(const Channel& ch, bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    if (c == nullptr) return FMOD_ERR_INVALID_HANDLE;
    if (c->paused == paused) return FMOD_OK;
    c->paused = paused;
    if (paused)
      alSourcePause(c->source);
    else
      alSourcePlay(c->source);
    return FMOD_OK;
  }

  FMOD_RESULT channelSetGroup(const Channel& ch, const ChannelGroup& g) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    if (c == nullptr) return FMOD_ERR_INVALID_HANDLE;
    if (g.system() != id_ || (g.slot() != 0 && group(g) == nullptr)) return FMOD_ERR_INVALID_PARAM;
    c->group = g.slot();
    applyGain(*c);
    return FMOD_OK;
  }

  FMOD_RESULT channelIsPlaying(const Channel& ch, bool* playing) {
    std::lock_guard<std::mutex> lock(mutex_);
    *playing = channel(ch) != nullptr;
    return *playing ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
  }

  FMOD_RESULT channelStop(const Channel& ch) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelData* c = channel(ch);
    if (c == nullptr) return FMOD_ERR_INVALID_HANDLE;
    freeChannel(*c);
    return FMOD_OK;
  }

  FMOD_RESULT set3DSettings(float doppler, float distanceFactor, float rolloff) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    alDopplerFactor(std::max(0.0f, doppler));
    if (distanceFactor > 0.0f) alSpeedOfSound(343.3f * distanceFactor);
    rolloff_ = std::max(0.0f, rolloff);
    for (ChannelData& c : channels_)
      if (c.busy && c.is3D) alSourcef(c.source, AL_ROLLOFF_FACTOR, rolloff_);
    return FMOD_OK;
  }

  FMOD_RESULT setListener(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                          const FMOD_VECTOR* up) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    ALfloat v[3];
    if (pos != nullptr) {
      toAl(*pos, v);
      alListenerfv(AL_POSITION, v);
    }
    if (vel != nullptr) {
      toAl(*vel, v);
      alListenerfv(AL_VELOCITY, v);
    }
    if (forward != nullptr && up != nullptr) {
      // A zero or parallel pair is no orientation at all: OpenAL would turn it
      // into NaN gains, so the listener keeps facing where it faced.
      const float cx = forward->y * up->z - forward->z * up->y;
      const float cy = forward->z * up->x - forward->x * up->z;
      const float cz = forward->x * up->y - forward->y * up->x;
      if (cx * cx + cy * cy + cz * cz > 1e-12f) {
        ALfloat orientation[6];
        toAl(*forward, orientation);
        toAl(*up, orientation + 3);
        alListenerfv(AL_ORIENTATION, orientation);
      }
    }
    return FMOD_OK;
  }

  FMOD_RESULT setReverb(const FMOD_REVERB_PROPERTIES& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    current();
    reverb_ = p;
    applyReverb();
    return FMOD_OK;
  }

  FMOD_RESULT getReverb(FMOD_REVERB_PROPERTIES* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return FMOD_ERR_INVALID_HANDLE;
    *p = reverb_;
    return FMOD_OK;
  }

  FMOD_RESULT render(float* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr || !loopback_ || paced_) return FMOD_ERR_INVALID_HANDLE;
    if (frames < 0) return FMOD_ERR_INVALID_PARAM;
    current();
    // Frames mixed ahead by the last call come first.
    const int early = std::min(frames, aheadFrames_);
    std::copy(ahead_, ahead_ + early * 2, out);
    std::copy(ahead_ + early * 2, ahead_ + aheadFrames_ * 2, ahead_);
    aheadFrames_ -= early;
    out += static_cast<size_t>(early) * 2;
    frames -= early;
    // The device pulls in small blocks, and the streams are topped up before
    // each, as a real device's mixer would find them.
    while (frames >= kRenderQuantum) {
      const int n = std::min(frames - frames % kRenderQuantum, kRenderChunk);
      refillStreams();
      alcRenderSamplesSOFT(device_, out, n);
      out += static_cast<size_t>(n) * 2;
      frames -= n;
    }
    // A request short of a whole quad: one more quad is mixed, the rest of it kept for the next.
    if (frames > 0) {
      refillStreams();
      alcRenderSamplesSOFT(device_, ahead_, kRenderQuantum);
      std::copy(ahead_, ahead_ + frames * 2, out);
      std::copy(ahead_ + frames * 2, ahead_ + kRenderQuantum * 2, ahead_);
      aheadFrames_ = kRenderQuantum - frames;
    }
    return FMOD_OK;
  }

  int playing() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr) return 0;
    current();
    int n = 0;
    for (ChannelData& c : channels_) {
      reapIfFinished(c);
      if (c.busy) ++n;
    }
    return n;
  }

  bool hasDevice() const { return context_ != nullptr && !loopback_; }

 private:
  void current() {
    if (t_current == context_) return;
    alcSetThreadContext(context_);
    t_current = context_;
  }

  void applyGain(ChannelData& c) {
    const float g = (c.group < groups_.size() && groups_[c.group].live) ? groups_[c.group].volume : 1.0f;
    alSourcef(c.source, AL_GAIN, std::max(0.0f, c.volume * g));
  }

  ChannelData* takeChannel() {
    ChannelData* oldest = &channels_[0];
    for (ChannelData& c : channels_) {
      reapIfFinished(c);
      if (!c.busy) {
        c.busy = true;
        return &c;
      }
      if (c.order < oldest->order) oldest = &c;
    }
    // Every channel is busy: the one started longest ago makes room.
    freeChannel(*oldest);
    oldest->busy = true;
    return oldest;
  }

  void freeChannel(ChannelData& c) {
    if (!c.busy) return;
    alSourceStop(c.source);
    alSourcei(c.source, AL_BUFFER, 0);
    if (c.decoder) {
      alDeleteBuffers(kStreamBuffers, c.buffers);
      for (ALuint& b : c.buffers) b = 0;
      c.decoder.reset();
    }
    c.busy = false;
    ++c.generation;
  }

  void reapIfFinished(ChannelData& c) {
    if (!c.busy || c.paused) return;
    ALint state = 0;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return;
    if (c.decoder) {
      // Starved but not at its end: the refill restarts it.
      if (!c.streamEnded) return;
    }
    freeChannel(c);
  }

  bool fillBuffer(ChannelData& c, ALuint buffer) {
    AudioDecoder& dec = *c.decoder;
    pcm_.resize(static_cast<size_t>(kStreamFrames) * dec.channels());
    int got = 0;
    bool rewoundEmpty = false;  // a file that yields nothing even from its start ends the loop
    while (got < kStreamFrames) {
      const int n = dec.read(pcm_.data() + static_cast<size_t>(got) * dec.channels(), kStreamFrames - got);
      if (n > 0) {
        got += n;
        rewoundEmpty = false;
        continue;
      }
      if (!c.loop || rewoundEmpty) break;
      dec.rewind();
      rewoundEmpty = true;
    }
    if (got == 0) {
      c.streamEnded = true;
      return false;
    }
    alBufferData(buffer, dec.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm_.data(),
                 static_cast<ALsizei>(static_cast<size_t>(got) * dec.channels() * sizeof(int16_t)),
                 dec.sampleRate());
    return true;
  }

  void refillStreams() {
    for (ChannelData& c : channels_) {
      if (!c.busy || !c.decoder) continue;
      ALint processed = 0;
      alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
      while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(c.source, 1, &b);
        if (!c.streamEnded && fillBuffer(c, b)) alSourceQueueBuffers(c.source, 1, &b);
      }
      ALint state = 0, queued = 0;
      alGetSourcei(c.source, AL_SOURCE_STATE, &state);
      alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
      // A stream that ran dry before we came back picks up where it stopped.
      if (state == AL_STOPPED && queued > 0 && !c.paused) alSourcePlay(c.source);
    }
  }

  void refillLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto last = std::chrono::steady_clock::now();
    double due = 0.0;  // frames of time passed and not mixed yet
    std::vector<float> discard;
    while (!quit_) {
      wake_.wait_for(lock, std::chrono::milliseconds(10));
      if (quit_) break;
      current();
      if (paced_) {
        const auto now = std::chrono::steady_clock::now();
        due += std::chrono::duration<double>(now - last).count() * rate_;
        due = std::min(due, static_cast<double>(rate_));  // after a long stall, do not try to catch up a minute
        last = now;
        // Whole quads only (a wake soon after the last, as a new sound's, may find but a few
        // frames due); what is left waits for the next wake.
        int frames = static_cast<int>(due);
        frames -= frames % kRenderQuantum;
        due -= frames;
        discard.resize(static_cast<size_t>(kRenderChunk) * 2);
        while (frames > 0) {
          const int n = std::min(frames, kRenderChunk);
          refillStreams();
          alcRenderSamplesSOFT(device_, discard.data(), n);
          frames -= n;
        }
      }
      refillStreams();
    }
    alcSetThreadContext(nullptr);
    t_current = nullptr;
  }

  void applyReverb() {
    if (!efx_) return;
    const FMOD_REVERB_PROPERTIES& p = reverb_;
    auto clampf = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
    const float diffusion = clampf(p.Diffusion / 100.0f, 0.0f, 1.0f);
    const float density = clampf(p.Density / 100.0f, 0.0f, 1.0f);
    if (eaxReverb_) {
      alEffectf(effect_, AL_EAXREVERB_DENSITY, density);
      alEffectf(effect_, AL_EAXREVERB_DIFFUSION, diffusion);
      alEffectf(effect_, AL_EAXREVERB_GAIN, clampf(millibels(p.Room), 0.0f, 1.0f));
      alEffectf(effect_, AL_EAXREVERB_GAINHF, clampf(millibels(p.RoomHF), 0.0f, 1.0f));
      alEffectf(effect_, AL_EAXREVERB_GAINLF, clampf(millibels(p.RoomLF), 0.0f, 1.0f));
      alEffectf(effect_, AL_EAXREVERB_DECAY_TIME, clampf(p.DecayTime, 0.1f, 20.0f));
      alEffectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, clampf(p.DecayHFRatio, 0.1f, 2.0f));
      alEffectf(effect_, AL_EAXREVERB_DECAY_LFRATIO, clampf(p.DecayLFRatio, 0.1f, 2.0f));
      alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, clampf(millibels(p.Reflections), 0.0f, 3.16f));
      alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY, clampf(p.ReflectionsDelay, 0.0f, 0.3f));
      alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, clampf(millibels(p.Reverb), 0.0f, 10.0f));
      alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY, clampf(p.ReverbDelay, 0.0f, 0.1f));
      alEffectf(effect_, AL_EAXREVERB_MODULATION_TIME, clampf(p.ModulationTime, 0.04f, 4.0f));
      alEffectf(effect_, AL_EAXREVERB_MODULATION_DEPTH, clampf(p.ModulationDepth, 0.0f, 1.0f));
      alEffectf(effect_, AL_EAXREVERB_HFREFERENCE, clampf(p.HFReference, 1000.0f, 20000.0f));
      alEffectf(effect_, AL_EAXREVERB_LFREFERENCE, clampf(p.LFReference, 20.0f, 1000.0f));
      alEffecti(effect_, AL_EAXREVERB_DECAY_HFLIMIT, (p.Flags & 0x20u) ? AL_TRUE : AL_FALSE);
    } else {
      alEffectf(effect_, AL_REVERB_DENSITY, density);
      alEffectf(effect_, AL_REVERB_DIFFUSION, diffusion);
      alEffectf(effect_, AL_REVERB_GAIN, clampf(millibels(p.Room), 0.0f, 1.0f));
      alEffectf(effect_, AL_REVERB_GAINHF, clampf(millibels(p.RoomHF), 0.0f, 1.0f));
      alEffectf(effect_, AL_REVERB_DECAY_TIME, clampf(p.DecayTime, 0.1f, 20.0f));
      alEffectf(effect_, AL_REVERB_DECAY_HFRATIO, clampf(p.DecayHFRatio, 0.1f, 2.0f));
      alEffectf(effect_, AL_REVERB_REFLECTIONS_GAIN, clampf(millibels(p.Reflections), 0.0f, 3.16f));
      alEffectf(effect_, AL_REVERB_REFLECTIONS_DELAY, clampf(p.ReflectionsDelay, 0.0f, 0.3f));
      alEffectf(effect_, AL_REVERB_LATE_REVERB_GAIN, clampf(millibels(p.Reverb), 0.0f, 10.0f));
      alEffectf(effect_, AL_REVERB_LATE_REVERB_DELAY, clampf(p.ReverbDelay, 0.0f, 0.1f));
      alEffecti(effect_, AL_REVERB_DECAY_HFLIMIT, (p.Flags & 0x20u) ? AL_TRUE : AL_FALSE);
    }
    // The "off" record mutes the slot outright instead of leaving a faint tail.
    alAuxiliaryEffectSlotf(slot_, AL_EFFECTSLOT_GAIN, p.Room <= -10000 ? 0.0f : 1.0f);
    alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect_));
  }

  const uint32_t id_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool quit_ = false;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool loopback_ = false;
  bool shared_ = false;  // device_ is the process-wide output device
  bool paced_ = false;
  int rate_ = 44100;
  bool efx_ = false;
  bool eaxReverb_ = false;
  ALuint slot_ = 0;
  ALuint effect_ = 0;
  float rolloff_ = 1.0f;
  FMOD_REVERB_PROPERTIES reverb_ = FMOD_PRESET_OFF;
  std::vector<SoundData> sounds_;
  std::string fileProblem_;  // what was wrong with the last file createSound found
  std::vector<ChannelData> channels_;
  std::vector<GroupData> groups_;
  uint64_t playCount_ = 0;
  std::vector<int16_t> pcm_;
  float ahead_[kRenderQuantum * 2] = {};  // render: frames mixed past the last request, stereo
  int aheadFrames_ = 0;
};

// Systems by id. Ids are never reused, so a handle to a released system finds nothing.
// The table outlives every static owner of a system: their destructors may run
// after this file's statics would have gone, and still release what they hold.
std::unordered_map<uint32_t, std::unique_ptr<SystemImpl>>& systems() {
  static auto* table = new std::unordered_map<uint32_t, std::unique_ptr<SystemImpl>>;
  return *table;
}
uint32_t g_nextSystemId = 1;

// A process that exits with systems still open closes them first: OpenAL's own
// clean-up runs after every exit handler and would pull its locks from under a
// refill thread still mixing.
void closeAllAtExit() {
  for (auto& entry : systems()) entry.second->close();
}

SystemImpl* find(uint32_t id) {
  if (id == 0) return nullptr;
  auto it = systems().find(id);
  return it == systems().end() ? nullptr : it->second.get();
}

}  // namespace

void setLoopbackOutput(int sampleRate) { g_loopbackRate = std::max(0, sampleRate); }

#define FMOD_IMPL_OR_INVALID(id) \
  SystemImpl* impl = find(id);   \
  if (impl == nullptr) return FMOD_ERR_INVALID_HANDLE

FMOD_RESULT System::init(int maxChannels, FMOD_INITFLAGS, void*) {
  FMOD_IMPL_OR_INVALID(id_);
  // Registered after OpenAL was loaded, so it runs before OpenAL's own clean-up.
  static const bool closesAtExit = std::atexit(closeAllAtExit) == 0;
  (void)closesAtExit;
  return impl->init(maxChannels);
}
FMOD_RESULT System::close() {
  FMOD_IMPL_OR_INVALID(id_);
  return impl->close();
}
FMOD_RESULT System::release() {
  FMOD_IMPL_OR_INVALID(id_);
  impl->close();
  systems().erase(id_);
  return FMOD_OK;
}
FMOD_RESULT System::update() {
  FMOD_IMPL_OR_INVALID(id_);
  return impl->update();
}
FMOD_RESULT System::createSound(const char* path, FMOD_MODE mode, void*, Sound* sound) {
  *sound = Sound();
  FMOD_IMPL_OR_INVALID(id_);
  return impl->createSound(path, mode, false, sound);
}
FMOD_RESULT System::createStream(const char* path, FMOD_MODE mode, void*, Sound* sound) {
  *sound = Sound();
  FMOD_IMPL_OR_INVALID(id_);
  return impl->createSound(path, mode, true, sound);
}
std::string System::getFileProblem() {
  SystemImpl* impl = find(id_);
  return impl ? impl->fileProblem() : std::string();
}
FMOD_RESULT System::createChannelGroup(const char*, ChannelGroup* group) {
  *group = ChannelGroup();
  FMOD_IMPL_OR_INVALID(id_);
  return impl->createGroup(group);
}
FMOD_RESULT System::playSound(int, Sound sound, bool paused, Channel* out) {
  *out = Channel();
  FMOD_IMPL_OR_INVALID(id_);
  if (sound.system() != id_) return FMOD_ERR_INVALID_HANDLE;
  return impl->playSound(sound, paused, out);
}
FMOD_RESULT System::set3DSettings(float doppler, float distanceFactor, float rolloff) {
  FMOD_IMPL_OR_INVALID(id_);
  return impl->set3DSettings(doppler, distanceFactor, rolloff);
}
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
  FMOD_IMPL_OR_INVALID(id_);
  if (listener != 0) return FMOD_ERR_INVALID_PARAM;
  return impl->setListener(pos, vel, forward, up);
}
FMOD_RESULT System::setReverbAmbientProperties(const FMOD_REVERB_PROPERTIES* properties) {
  FMOD_IMPL_OR_INVALID(id_);
  return properties ? impl->setReverb(*properties) : FMOD_ERR_INVALID_PARAM;
}
FMOD_RESULT System::getReverbAmbientProperties(FMOD_REVERB_PROPERTIES* properties) {
  FMOD_IMPL_OR_INVALID(id_);
  return impl->getReverb(properties);
}
FMOD_RESULT System::renderLoopback(float* out, int frames) {
  FMOD_IMPL_OR_INVALID(id_);
  return impl->render(out, frames);
}
int System::getChannelsPlaying() {
  SystemImpl* impl = find(id_);
  return impl ? impl->playing() : 0;
}
bool System::isValid() const { return find(id_) != nullptr; }
bool System::hasDevice() {
  SystemImpl* impl = find(id_);
  return impl != nullptr && impl->hasDevice();
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->soundSetMode(*this, mode);
}
FMOD_RESULT Sound::set3DMinMaxDistance(float minDistance, float maxDistance) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->soundSetDistances(*this, minDistance, maxDistance);
}
FMOD_RESULT Sound::release() {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->soundRelease(*this);
}
bool Sound::isValid() const {
  SystemImpl* impl = find(system_);
  return impl != nullptr && impl->sound(*this) != nullptr;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelSet3D(*this, pos, vel);
}
FMOD_RESULT Channel::setVolume(float volume) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelSetVolume(*this, volume);
}
FMOD_RESULT Channel::getVolume(float* volume) {
  *volume = 0.0f;
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelGetVolume(*this, volume);
}
FMOD_RESULT Channel::setPaused(bool paused) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelSetPaused(*this, paused);
}
FMOD_RESULT Channel::setChannelGroup(ChannelGroup group) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelSetGroup(*this, group);
}
FMOD_RESULT Channel::isPlaying(bool* playing) {
  *playing = false;
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelIsPlaying(*this, playing);
}
FMOD_RESULT Channel::stop() {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->channelStop(*this);
}
bool Channel::isValid() const {
  bool playing = false;
  const_cast<Channel*>(this)->isPlaying(&playing);
  return playing;
}

FMOD_RESULT ChannelGroup::setVolume(float volume) {
  FMOD_IMPL_OR_INVALID(system_);
  return impl->groupSetVolume(*this, volume);
}
FMOD_RESULT ChannelGroup::getVolume(float* volume) {
  *volume = 0.0f;
  FMOD_IMPL_OR_INVALID(system_);
  return impl->groupGetVolume(*this, volume);
}
bool ChannelGroup::isValid() const {
  float v = 0.0f;
  return const_cast<ChannelGroup*>(this)->getVolume(&v) == FMOD_OK;
}

}  // namespace FMOD

FMOD_RESULT FMOD_System_Create(FMOD::System* system) {
  const uint32_t id = FMOD::g_nextSystemId++;
  FMOD::systems()[id].reset(new FMOD::SystemImpl(id));
  *system = FMOD::System(id);
  return FMOD_OK;
}
