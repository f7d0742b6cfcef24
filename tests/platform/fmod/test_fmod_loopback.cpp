// The sound library rendered through OpenAL Soft's loopback device: gains,
// positions, streams and the reverb are measured on the samples it mixes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fmod/fmod.h"
#include "tests/platform/fmod/ScratchSounds.h"

namespace {

using scratchsounds::kRate;
using scratchsounds::scratch;
using scratchsounds::writeFile;

// RMS of both channels of interleaved stereo frames [from, to).
float rms(const std::vector<float>& out, int from, int to) {
  // The sum runs in double across both channels, so the mean divides by twice the frame count.
  // max(1, to - from) turns an empty range into 0 rather than a division by zero. For example, a
  // steady ±0.5 sine gives about 0.354.
  double sum = 0.0;
  for (int f = from; f < to; ++f) sum += out[2 * f] * out[2 * f] + out[2 * f + 1] * out[2 * f + 1];
  return static_cast<float>(std::sqrt(sum / (2.0 * std::max(1, to - from))));
}

// Loopback output is set to kRate before the system is created and initialised. It is cleared only
// after the system is released, so every test's system mixes on the loopback device. Each test
// reads the samples back through render().
class Loopback : public testing::Test {
 protected:
  void SetUp() override {
    FMOD::setLoopbackOutput(kRate);
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  }
  void TearDown() override {
    system.release();
    FMOD::setLoopbackOutput(0);
  }
  // Each stereo frame takes two interleaved floats, and renderLoopback is given the frame count
  // (size / 2). For example, 0.3 s gives 13230 frames, stored in 26460 floats.
  std::vector<float> render(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
    EXPECT_EQ(system.renderLoopback(out.data(), static_cast<int>(out.size() / 2)), FMOD_OK);
    return out;
  }
  // The channel starts paused, so the volume and group apply before any sample is mixed. Unpausing
  // comes last. Only the channel handle is returned.
  FMOD::Channel play(const std::string& path, FMOD_MODE mode, float volume, FMOD::ChannelGroup* group = nullptr) {
    FMOD::Sound sound;
    EXPECT_EQ(system.createSound(path.c_str(), mode, nullptr, &sound), FMOD_OK);
    FMOD::Channel channel;
    system.playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
    channel.setVolume(volume);
    if (group) channel.setChannelGroup(*group);
    channel.setPaused(false);
    return channel;
  }
  FMOD::System system;
};

// The first case sets the reference level, and each later case must reach channel gain times group
// gain as a share of it. For example, {0.5, 0.5} must measure 0.25 of the reference, and {1, 0}
// must measure 0.
TEST_F(Loopback, ToneSoundsAtGroupTimesChannelGain) {
  const std::string tone = writeFile("tone.wav", soundgen::tone(kRate, 1.0f, 440.0f, 0.5f));
  FMOD::ChannelGroup group;
  system.createChannelGroup(nullptr, &group);

  struct Case {
    float channel, group;
  } cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
  // A reference of 0 marks the first pass. The ASSERT stops the test if the tone is too quiet,
  // because every later ratio would then mean nothing.
  float reference = 0.0f;
  for (const Case& c : cases) {
    group.setVolume(c.group);
    FMOD::Channel channel = play(tone, FMOD_2D | FMOD_HARDWARE, c.channel, &group);
    const std::vector<float> out = render(0.3f);
    // Stopping the channel before the next case keeps two cases from sounding in the same render.
    channel.stop();
    // The measurement skips the first kRate / 20 = 2205 frames (50 ms) and runs to the end of the
    // render.
    const float level = rms(out, kRate / 20, static_cast<int>(out.size() / 2));
    if (reference == 0.0f) {
      reference = level;
      ASSERT_GT(reference, 0.05f) << "the tone is heard";
      continue;
    }
    EXPECT_NEAR(level / reference, c.channel * c.group, 0.02f) << c.channel << " x " << c.group;
  }
}

TEST_F(Loopback, PositionalSoundIsLouderNearTheListener) {
  const std::string tone = writeFile("tone3d.wav", soundgen::tone(kRate, 1.0f, 440.0f, 0.5f));
  FMOD::Sound sound;
  ASSERT_EQ(system.createSound(tone.c_str(), FMOD_3D | FMOD_HARDWARE, nullptr, &sound), FMOD_OK);
  // The listener stands at the origin facing +z. Sources at 2 and 40 units both lie between the
  // minimum distance of 1 and the maximum of 200.
  sound.set3DMinMaxDistance(1.0f, 200.0f);
  const FMOD_VECTOR origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
  system.set3DListenerAttributes(0, &origin, &origin, &forward, &up);

  float levels[2];
  const float distances[2] = {2.0f, 40.0f};
  for (int i = 0; i < 2; ++i) {
    FMOD::Channel channel;
    system.playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
    const FMOD_VECTOR at{0, 0, distances[i]}, still{0, 0, 0};
    channel.set3DAttributes(&at, &still);
    channel.setPaused(false);
    const std::vector<float> out = render(0.2f);
    channel.stop();
    levels[i] = rms(out, kRate / 20, static_cast<int>(out.size() / 2));
  }
  EXPECT_GT(levels[0], 0.05f);
  // The near source must be more than five times the level of the far one.
  EXPECT_GT(levels[0], levels[1] * 5.0f) << "near " << levels[0] << ", far " << levels[1];

  // A source to the listener's right (+x in the game's frame) is louder in the right channel.
  FMOD::Channel channel;
  system.playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
  const FMOD_VECTOR right{3, 0, 0}, still{0, 0, 0};
  channel.set3DAttributes(&right, &still);
  channel.setPaused(false);
  const std::vector<float> out = render(0.2f);
  // Energy is summed per channel over the whole 0.2 s. The source at x = 3 must put at least 1.5
  // times as much into the right channel.
  double left = 0, rightEnergy = 0;
  for (size_t f = 0; f < out.size() / 2; ++f) {
    left += out[2 * f] * out[2 * f];
    rightEnergy += out[2 * f + 1] * out[2 * f + 1];
  }
  EXPECT_GT(rightEnergy, left * 1.5);
}

TEST_F(Loopback, StreamPlaysPastItsFirstBuffersAndEnds) {
  // 1.5 s is several times what the stream queues at once.
  const std::string path = writeFile("stream.wav", soundgen::tone(kRate, 1.5f, 330.0f, 0.5f));
  FMOD::Sound stream;
  // The stream is played unpaused, so it sounds from the first rendered frame.
  ASSERT_EQ(system.createStream(path.c_str(), FMOD_2D | FMOD_HARDWARE, nullptr, &stream), FMOD_OK);
  FMOD::Channel channel;
  system.playSound(FMOD_CHANNEL_FREE, stream, false, &channel);
  const std::vector<float> out = render(1.4f);
  // Each check is a 0.1 s window (4410 frames) starting at 0.2, 0.7 and 1.2 s, all within the 1.5
  // s file.
  for (float at : {0.2f, 0.7f, 1.2f}) {
    const int from = static_cast<int>(at * kRate);
    EXPECT_GT(rms(out, from, from + kRate / 10), 0.2f) << "still sounding at " << at << " s";
  }
  bool playing = false;
  channel.isPlaying(&playing);
  EXPECT_TRUE(playing);
  // This brings the rendered total to 1.8 s, past the 1.5 s file, so the channel must have
  // stopped.
  render(0.4f);
  channel.isPlaying(&playing);
  EXPECT_FALSE(playing) << "the stream ended";

  // A looping stream goes on past its end.
  stream.setMode(FMOD_LOOP_NORMAL);
  // The same stream is played again in loop mode. The 1.7–1.9 s window lies past the file's end,
  // so any sound in it comes from the loop.
  system.playSound(FMOD_CHANNEL_FREE, stream, false, &channel);
  const std::vector<float> looped = render(2.0f);
  EXPECT_GT(rms(looped, static_cast<int>(1.7f * kRate), static_cast<int>(1.9f * kRate)), 0.2f);
  channel.isPlaying(&playing);
  EXPECT_TRUE(playing);
}

TEST_F(Loopback, ReverbPresetLengthensTheTail) {
  soundgen::Samples burst = soundgen::noise(kRate, 0.05f, 0.8f, 0.8f, 3);
  const std::string path = writeFile("burst.wav", burst);
  // The system's default ambient properties are read before any change, so the first pass measures
  // with them.
  FMOD_REVERB_PROPERTIES off;
  system.getReverbAmbientProperties(&off);
  const FMOD_REVERB_PROPERTIES cave = {0,     8,     1.0f,   -1000,   0,      0,      2.91f,
                                       1.3f,  1.0f,  -602,   0.015f,  -302,   0.022f, 0.25f,
                                       0.0f,  5000.0f, 250.0f, 100.0f, 100.0f, 0x1F};
  float tails[2];
  for (int i = 0; i < 2; ++i) {
    system.setReverbAmbientProperties(i == 0 ? &off : &cave);
    // The channel is not stopped, so each pass's burst mixes at 1 unit in front of the listener.
    FMOD::Channel channel = play(path, FMOD_3D | FMOD_HARDWARE, 1.0f);
    const FMOD_VECTOR at{0, 0, 1}, still{0, 0, 0};
    channel.set3DAttributes(&at, &still);
    const std::vector<float> out = render(0.8f);
    // The tail is measured from 0.2 to 0.6 s, after the burst. Without reverb it must be below
    // 1e-4, and with the cave above 1e-3.
    tails[i] = rms(out, static_cast<int>(0.2f * kRate), static_cast<int>(0.6f * kRate));
  }
  EXPECT_LT(tails[0], 1e-4f) << "no reverb: silence after the burst";
  EXPECT_GT(tails[1], 1e-3f) << "the cave's tail is heard after the burst";
}

// The reverb fades into new settings over its next frames (its first ones too); blocks that
// split that fade at any frame (a paced mixer's blocks follow the clock) must not crash the
// mixer, and pieces of any size join: with the reverb off, the same sound rendered in pieces
// and in one block by two systems gives the same samples.
TEST_F(Loopback, PiecesOfAnySizeAfterAReverbChangeJoinIntoTheWhole) {
  const std::string path = writeFile("pieces.wav", soundgen::noise(kRate, 0.3f, 0.8f, 0.8f, 5));
  const FMOD_REVERB_PROPERTIES cave = {0,     8,     1.0f,   -1000,   0,      0,      2.91f,
                                       1.3f,  1.0f,  -602,   0.015f,  -302,   0.022f, 0.25f,
                                       0.0f,  5000.0f, 250.0f, 100.0f, 100.0f, 0x1F};
  // The pieces add up to 2669 frames. Several sizes sit just below and above powers of two (63/65,
  // 127/129, 1023/1025).
  const int pieces[] = {1, 3, 5, 6, 7, 9, 14, 17, 18, 22, 33, 34, 63, 65, 66, 127, 129, 1023, 1025, 2};
  int total = 0;
  for (int n : pieces) total += n;
  const auto renderPieces = [&] {
    // The buffer is prefilled with -2, so a frame that a piece leaves unwritten fails both the
    // comparison with the whole and the 1.5 bound below.
    std::vector<float> out(static_cast<size_t>(total) * 2, -2.0f);
    float* at = out.data();
    for (int n : pieces) {
      EXPECT_EQ(system.renderLoopback(at, n), FMOD_OK) << n;
      at += static_cast<size_t>(n) * 2;
    }
    return out;
  };
  // A second system renders the same sound in one call of 2669 frames. Its samples are the measure
  // for the pieces.
  FMOD::System whole;
  ASSERT_EQ(FMOD_System_Create(&whole), FMOD_OK);
  ASSERT_EQ(whole.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  FMOD::Sound wholeSound;
  ASSERT_EQ(whole.createSound(path.c_str(), FMOD_2D, nullptr, &wholeSound), FMOD_OK);
  FMOD::Channel wholeChannel;
  whole.playSound(FMOD_CHANNEL_FREE, wholeSound, false, &wholeChannel);
  // The fixture's system plays the same file at volume 1, opened in the same 2D mode as the whole
  // system's copy.
  play(path, FMOD_2D, 1.0f);
  const std::vector<float> split = renderPieces();
  std::vector<float> joined(split.size());
  ASSERT_EQ(whole.renderLoopback(joined.data(), total), FMOD_OK);
  // This system is released here, before TearDown releases the fixture's.
  whole.release();
  float difference = 0.0f;
  // This is the largest per-sample gap between the two renders, which must stay under 1e-6.
  for (size_t i = 0; i < split.size(); ++i) difference = std::max(difference, std::fabs(split[i] - joined[i]));
  EXPECT_GT(rms(joined, 0, total), 0.1f) << "the sound is heard";
  EXPECT_LT(difference, 1e-6f) << "the pieces give the samples of the whole";

  // Into the cave and out again, in the same pieces: every sample is mixed, and finite.
  for (const FMOD_REVERB_PROPERTIES* reverb : {&cave, &FMOD_PRESET_OFF}) {
    // Each pass changes the reverb and then adds a new 3D channel, rendering it in the same uneven
    // pieces as before.
    system.setReverbAmbientProperties(reverb);
    play(path, FMOD_3D, 1.0f);
    const std::vector<float> out = renderPieces();
    bool finite = true;
    // Any NaN, infinity, sample above 1.5 or leftover -2 fill clears the flag.
    for (float v : out) finite = finite && std::isfinite(v) && std::fabs(v) <= 1.5f;
    EXPECT_TRUE(finite);
    EXPECT_GT(rms(out, 0, total), 0.05f);
  }
}

TEST_F(Loopback, HandlesAreInertAfterTheirSystemIsReleased) {
  const std::string tone = writeFile("tone_release.wav", soundgen::tone(kRate, 1.0f, 440.0f, 0.5f));
  FMOD::Sound sound;
  ASSERT_EQ(system.createSound(tone.c_str(), FMOD_2D, nullptr, &sound), FMOD_OK);
  FMOD::ChannelGroup group;
  system.createChannelGroup(nullptr, &group);
  FMOD::Channel channel;
  system.playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
  ASSERT_TRUE(channel.isValid());

  // Releasing through a copy must invalidate every handle that came from the system, including the
  // copy itself on a second release.
  FMOD::System old = system;
  ASSERT_EQ(old.release(), FMOD_OK);
  // Starting values differ from the expected 0 and false, so the checks show that getters on a
  // dead handle write these values.
  float volume = 1.0f;
  bool playing = true;
  EXPECT_EQ(channel.setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(channel.getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(channel.isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  EXPECT_EQ(channel.stop(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(sound.setMode(FMOD_LOOP_NORMAL), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(group.setVolume(0.2f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(old.update(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(old.release(), FMOD_ERR_INVALID_HANDLE);

  // A new system never answers to the old one's handles.
  ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
  // The fixture's member holds a live system again, so TearDown releases a valid one. The new
  // system must compare unequal to the old, and the old channel stays invalid.
  ASSERT_EQ(system.init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  EXPECT_NE(system, old);
  EXPECT_FALSE(channel.isValid());
}

TEST_F(Loopback, FinishedAndStolenChannelsAreInert) {
  const std::string blip = writeFile("blip.wav", soundgen::tone(kRate, 0.05f, 880.0f, 0.5f));
  FMOD::Sound sound;
  ASSERT_EQ(system.createSound(blip.c_str(), FMOD_2D, nullptr, &sound), FMOD_OK);
  FMOD::Channel first;
  system.playSound(FMOD_CHANNEL_FREE, sound, false, &first);
  // The 0.05 s blip (2205 frames) ends well inside this 4410-frame render.
  render(0.1f);
  bool playing = true;
  first.isPlaying(&playing);
  EXPECT_FALSE(playing);
  float volume = 1.0f;
  first.getVolume(&volume);
  EXPECT_EQ(volume, 0.0f) << "a finished channel reads as silent";

  // With every channel busy, the oldest one makes room and its handle goes inert.
  FMOD::System small;
  // A system with two channels makes the third playSound take a busy channel.
  FMOD_System_Create(&small);
  small.init(2, FMOD_INIT_NORMAL, nullptr);
  const std::string tone = writeFile("tone_steal.wav", soundgen::tone(kRate, 1.0f, 440.0f, 0.5f));
  FMOD::Sound longSound;
  small.createSound(tone.c_str(), FMOD_2D, nullptr, &longSound);
  FMOD::Channel a, b, c;
  small.playSound(FMOD_CHANNEL_FREE, longSound, false, &a);
  small.playSound(FMOD_CHANNEL_FREE, longSound, false, &b);
  small.playSound(FMOD_CHANNEL_FREE, longSound, false, &c);
  // a, the oldest, is the one taken. b and c stay valid, and two channels play.
  EXPECT_FALSE(a.isValid());
  EXPECT_TRUE(b.isValid());
  EXPECT_TRUE(c.isValid());
  EXPECT_EQ(small.getChannelsPlaying(), 2);
  small.release();
}

TEST_F(Loopback, FilesThatCannotBeReadAreRefused) {
  FMOD::Sound sound;
  // Both the missing path and the empty path fail with FILE_NOTFOUND.
  EXPECT_EQ(system.createSound("no/such/file.wav", FMOD_3D, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_FALSE(sound.isValid());
  EXPECT_EQ(system.createStream("", FMOD_2D, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
  // The file begins with "RIFF" but holds no wave layout. It must fail as FORMAT and leave the
  // problem text below.
  const std::string junk = scratch("junk.wav");
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("RIFF not really a wave file", f);
  std::fclose(f);
  EXPECT_EQ(system.createSound(junk.c_str(), FMOD_2D, nullptr, &sound), FMOD_ERR_FORMAT);
  EXPECT_NE(system.getFileProblem().find("not a sound this layer reads"), std::string::npos)
      << system.getFileProblem();
  FMOD::Channel channel;
  // The failed create left the sound invalid, so playing it fails and leaves the channel invalid
  // too.
  EXPECT_EQ(system.playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(channel.isValid());

  // Ogg Vorbis decodes as well as WAV.
  const std::string ogg = writeFile("tone.ogg", soundgen::tone(kRate, 0.5f, 440.0f, 0.5f));
  ASSERT_EQ(system.createSound(ogg.c_str(), FMOD_2D, nullptr, &sound), FMOD_OK);
  system.playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
  // The window runs from 50 to 250 ms, inside the 0.5 s Ogg tone.
  EXPECT_GT(rms(render(0.3f), kRate / 20, kRate / 4), 0.2f);
}

// A WAV file cut short of the frames its header says it holds: the problem names both
// counts; with frames left it plays them (and then ends), with none it is refused.
TEST_F(Loopback, WavCutShortOfItsHeaderSaysSoAndPlaysWhatItHas) {
  const std::string whole = writeFile("whole.wav", soundgen::tone(kRate, 1.0f, 440.0f, 0.5f));
  std::vector<char> bytes;
  {
    FILE* f = std::fopen(whole.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(char(c));
    std::fclose(f);
  }
  const std::string text(bytes.begin(), bytes.end());
  // The 8-byte "data" chunk header is followed by the samples. One second of 16-bit mono at 44100
  // Hz is 88200 bytes, which is 44100 frames.
  const size_t data = text.find("data");
  ASSERT_NE(data, std::string::npos);
  const size_t frames = (bytes.size() - data - 8) / 2;  // 16-bit mono
  ASSERT_EQ(frames, size_t(kRate));
  // Each cut size is traced from the data offset. Header only leaves 0 frames. data + 8 + frames
  // leaves 44100 bytes (22050 frames). One byte short leaves 88199 bytes, of which 44099 frames
  // are whole. Twenty bytes cuts the header itself.
  const struct {
    const char* name;
    size_t size;
    FMOD_RESULT result;
    const char* problem;
  } cases[] = {
      {"whole", bytes.size(), FMOD_OK, ""},
      {"header only", data + 8, FMOD_ERR_FORMAT, "the header says 44100 frames but the file holds 0"},
      {"half", data + 8 + frames, FMOD_OK, "the header says 44100 frames but the file holds 22050"},
      {"one byte short", bytes.size() - 1, FMOD_OK, "the header says 44100 frames but the file holds 44099"},
      {"cut in the header", 20, FMOD_ERR_FORMAT, "not a sound this layer reads"},
  };
  std::string half;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size in the name gives each case a file of its own.
    const std::string path = scratch(std::string("cut_") + std::to_string(c.size) + ".wav");
    // The half file is kept for the playback check at the end.
    if (c.size == data + 8 + frames) half = path;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, c.size, f);
    std::fclose(f);
    for (const bool stream : {false, true}) {
      FMOD::Sound sound;
      const FMOD_RESULT result = stream ? system.createStream(path.c_str(), FMOD_2D, nullptr, &sound)
                                        : system.createSound(path.c_str(), FMOD_2D, nullptr, &sound);
      // A stream finds a file without frames only as it plays: it opens.
      if (!(stream && c.result == FMOD_ERR_FORMAT && c.size > 20)) {
        // For a stream, only the header-only case skips the result check. The 20-byte case must
        // still fail at open.
        EXPECT_EQ(result, c.result) << stream;
      }
      const std::string problem = system.getFileProblem();
      // Since find("") matches at 0, an empty expected text is checked only by this line: the
      // problem must be empty exactly when no text is expected.
      EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
  // The half file sounds for its half second, then ends.
  FMOD::Channel channel = play(half, FMOD_2D, 1.0f);
  // The half file holds 0.5 s. The 0.2–0.3 s window must sound, and the 0.6–0.7 s window
  // (26460–30870 frames) must be silent.
  const std::vector<float> out = render(0.8f);
  EXPECT_GT(rms(out, kRate / 5, kRate / 5 + kRate / 10), 0.2f);
  EXPECT_LT(rms(out, kRate * 6 / 10, kRate * 7 / 10), 0.01f);
  bool playing = true;
  channel.isPlaying(&playing);
  // After 0.8 s of rendering, the half file's channel must have ended by itself.
  EXPECT_FALSE(playing);
}

}  // namespace
