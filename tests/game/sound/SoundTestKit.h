#pragma once
// Shared set-up of the sound tests: systems render through the loopback
// device (nothing plays unless a test renders, so channels never end by
// themselves), the test sound list, and short synthesised files in a scratch
// folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/sound/SoundComp.h"
#include "game/sound/SoundManager.h"
#include "tools/soundgen/SoundFileWriter.h"
#include "tools/soundgen/SoundSynth.h"
#include "tests/game/core/EntityFixtures.h"

namespace soundtest {

inline int& errorCount() {
  static int n = 0;
  return n;
}
inline void countErrors(LogLevel level, const char*) {
  if (level == LogLevel::Error) ++errorCount();
}

/// A scratch folder holding `names`.wav as one-second tones.
inline std::string audioFolder() {
  static const std::string folder = [] {
    // One folder per process: test programs run side by side and must not rewrite each other's files.
    const std::string f = testing::TempDir() + "sound_kit_" + std::to_string(getpid()) + "/";
    std::string mk = "mkdir -p " + f;
    if (std::system(mk.c_str()) != 0) return f;
    for (const char* name : {"blip", "loop", "music", "music2", "stream", "forced_music", "untyped", "wind1", "wind2",
                             "wind3", "wind4", "wind5", "wind6", "walker_left1", "walker_left2", "walker_left3",
                             "walker_right1", "walker_right2", "walker_right3", "walker_reposition"})
      soundgen::writeSound(f + name + ".wav", soundgen::tone(22050, 1.0f, 440.0f, 0.3f), 22050, nullptr);
    return f;
  }();
  return folder;
}

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FMOD::setLoopbackOutput(44100);
    errorCount() = 0;
    Log::setSink(&countErrors);
    SoundManager& m = SoundManager::get();
    m.setSoundListFile("tests/data/sound/sounds_params.xml");
    m.init();
    folder = audioFolder();
  }
  void TearDown() override {
    EntityManager::get().clear();
    SoundManager::get().release();
    FMOD::setLoopbackOutput(0);
    Log::setSink(nullptr);
    Log::resetOnce();
  }
  /// A registered, initialised entity at the position with a SoundComp of that name.
  SoundComp* soundEntity(const std::string& name, const Vector3& at, const char* tag = "prop") {
    SoundComp* c = new SoundComp(name + "_sound");
    fixtures::addEntity(name, tag, at)->addComponent(c);
    return c;
  }
  static float volumeOf(const SoundEntry* e) {
    float v = -1.0f;
    FMOD::Channel(e->channel).getVolume(&v);
    return v;
  }
  std::string folder;
};

}  // namespace soundtest
