// Where no output device opens, every system mixes into nowhere on a loopback device of its
// own, paced by its own thread. The game keeps two such systems (the menu's and the
// level's) and remakes the level's while the menu's plays: both are driven here as the game
// drives them, many times over, while their threads mix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/fmod/fmod.h"
#include "tests/platform/fmod/ScratchSounds.h"

namespace {

using scratchsounds::kRate;
using scratchsounds::writeFile;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(SilentOutput, TwoSystemsPlayAndStopSoundsWhileTheirThreadsMix) {
  // A driver list naming no driver OpenAL has: no device opens. OpenAL reads it at its
  // first call, which comes below.
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  const std::string blip = writeFile("silent_blip.wav", soundgen::tone(kRate, 0.02f, 880.0f, 0.5f));
  const std::string music = writeFile("silent_music.wav", soundgen::tone(kRate, 0.3f, 220.0f, 0.5f));

  FMOD::System menu;
  ASSERT_EQ(FMOD_System_Create(&menu), FMOD_OK);
  ASSERT_EQ(menu.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  ASSERT_FALSE(menu.hasDevice()) << "the run is to take the silent path";
  FMOD::Sound menuMusic;
  ASSERT_EQ(menu.createStream(music.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &menuMusic), FMOD_OK);
  FMOD::Channel menuChannel;
  ASSERT_EQ(menu.playSound(FMOD_CHANNEL_FREE, menuMusic, false, &menuChannel), FMOD_OK);

  for (int round = 0; round < 40; ++round) {
    FMOD::System level;
    ASSERT_EQ(FMOD_System_Create(&level), FMOD_OK);
    ASSERT_EQ(level.init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::ChannelGroup fx;
    level.createChannelGroup(nullptr, &fx);
    FMOD::Sound sounds[3];
    for (FMOD::Sound& s : sounds)
      ASSERT_EQ(level.createSound(blip.c_str(), FMOD_3D, nullptr, &s), FMOD_OK);
    FMOD::Sound stream;
    ASSERT_EQ(level.createStream(music.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &stream), FMOD_OK);
    FMOD::Channel ambience;
    level.playSound(FMOD_CHANNEL_FREE, stream, false, &ambience);
    for (int frame = 0; frame < 6; ++frame) {
      const FMOD_VECTOR at{float(frame), 0.0f, 2.0f}, still{0.0f, 0.0f, 0.0f};
      FMOD::Channel channel;
      level.playSound(FMOD_CHANNEL_FREE, sounds[frame % 3], true, &channel);
      channel.setChannelGroup(fx);
      channel.set3DAttributes(&at, &still);
      channel.setPaused(false);
      if (frame % 2) channel.stop();
      fx.setVolume(0.5f + 0.1f * frame);
      level.set3DListenerAttributes(0, &still, &still, nullptr, nullptr);
      level.update();
      menu.update();
      pause(2);
    }
    sounds[round % 3].release();
    if (round % 4 == 0) {
      // The menu's music starts again, as on the way back to the title.
      menuChannel.stop();
      ASSERT_EQ(menu.playSound(FMOD_CHANNEL_FREE, menuMusic, false, &menuChannel), FMOD_OK);
    }
    if (round % 2) level.close();
    level.release();
  }
  bool playing = false;
  menuChannel.isPlaying(&playing);
  EXPECT_TRUE(playing) << "the menu's looping music plays on through the level's remaking";
  menu.release();
}

}  // namespace
