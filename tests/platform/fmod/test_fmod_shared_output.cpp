// Two sound systems in one process (the menu's and the level's) play through one output
// device: OpenAL Soft's wave-file output, opened once, records what both play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/fmod/fmod.h"
#include "tools/soundgen/SoundFileWriter.h"
#include "tools/soundgen/SoundSynth.h"

namespace {

std::string scratch(const std::string& name) { return testing::TempDir() + std::to_string(getpid()) + "_" + name; }

// The samples of a wave file's data chunk as floats (16-bit or 32-bit float data); empty when unreadable.
std::vector<float> readWave(const std::string& path, int* channels, int* rate) {
  std::ifstream in(path, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  int bits = 0;
  auto u32 = [&d](size_t at) { uint32_t v; std::memcpy(&v, d.data() + at, 4); return v; };
  auto u16 = [&d](size_t at) { uint16_t v; std::memcpy(&v, d.data() + at, 2); return v; };
  for (size_t at = 12; at + 8 <= d.size();) {
    const std::string id = d.substr(at, 4);
    size_t size = u32(at + 4);
    if (id == "fmt " && at + 24 <= d.size()) {
      *channels = u16(at + 10);
      *rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
    }
    if (id == "data") {
      // The writer fixes the chunk size at close; a writer still open leaves it unset.
      size = std::min(size, d.size() - at - 8);
      const char* p = d.data() + at + 8;
      if (bits == 16) {
        for (size_t i = 0; i + 2 <= size; i += 2) { int16_t s; std::memcpy(&s, p + i, 2); out.push_back(s / 32768.0f); }
      } else if (bits == 32) {
        for (size_t i = 0; i + 4 <= size; i += 4) { float s; std::memcpy(&s, p + i, 4); out.push_back(s); }
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

TEST(SharedOutput, TwoSystemsPlayThroughOneDevice) {
  const std::string wave = scratch("shared_output.wav");
  const std::string conf = scratch("alsoft.conf");
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wave << "\n";
  // OpenAL reads its configuration at its first call, which comes below.
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  const std::string tone = scratch("shared_tone.wav");
  std::string error;
  ASSERT_TRUE(soundgen::writeSound(tone, soundgen::tone(44100, 1.0f, 440.0f, 0.5f), 44100, &error)) << error;

  // The menu's system stays open; the level's is made again while it runs, as each
  // boot of the title menu remakes it.
  FMOD::System menu, level;
  ASSERT_EQ(FMOD_System_Create(&menu), FMOD_OK);
  ASSERT_EQ(menu.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  ASSERT_EQ(FMOD_System_Create(&level), FMOD_OK);
  ASSERT_EQ(level.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  level.release();
  ASSERT_EQ(FMOD_System_Create(&level), FMOD_OK);
  ASSERT_EQ(level.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  // Only the second system plays (the menu is silent while a level runs).
  FMOD::Sound sound;
  ASSERT_EQ(level.createSound(tone.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
  sound.setMode(FMOD_LOOP_NORMAL);
  FMOD::Channel channel;
  level.playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  level.release();
  menu.release();

  int channels = 0, rate = 0;
  const std::vector<float> samples = readWave(wave, &channels, &rate);
  ASSERT_GT(channels, 0);
  ASSERT_GT(rate, 0);
  const size_t window = static_cast<size_t>(rate / 4) * channels;
  // From its first sample to the last quarter second, the tone never stops: no run of silent
  // samples longer than a millisecond (a second writer's silence would show as such runs).
  size_t first = 0;
  while (first < samples.size() && std::fabs(samples[first]) < 0.01f) ++first;
  ASSERT_LT(first + 2 * window, samples.size()) << "half a second of the tone recorded";
  size_t run = 0, longest = 0;
  for (size_t i = first; i < samples.size() - window; ++i) {
    run = samples[i] == 0.0f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, static_cast<size_t>(rate / 1000 * channels)) << "samples of silence in a row";
  std::remove(wave.c_str());
  std::remove(conf.c_str());
  std::remove(tone.c_str());
}

}  // namespace
