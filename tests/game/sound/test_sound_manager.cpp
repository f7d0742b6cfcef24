// The sound manager and the sound component: the sound list, the five types,
// distance mutes and fades of 0.05 per update, pause, the listener and the
// registration by name. Channels are read back from the sound library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/core/CameraComp.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "tests/game/sound/SoundTestKit.h"

using soundtest::SoundFixture;

namespace {

// No additions: each test gets the loopback system, the test list and a scratch folder of
// one-second tones.
class SoundManagerTest : public SoundFixture {};

TEST_F(SoundManagerTest, SoundListFirstEntryWinsAndItsTypeOverridesTheLoader) {
  SoundManager& m = SoundManager::get();
  // findParams returns the list's entry for a name, here with volume 0.6 and distance 30.
  const SoundParams* blip = m.findParams("blip");
  ASSERT_NE(blip, nullptr);
  EXPECT_FLOAT_EQ(blip->volume, 0.6f);
  EXPECT_FLOAT_EQ(blip->maxDistance, 30.0f);
  EXPECT_FLOAT_EQ(m.getMusicVolume(), 0.5f) << "the last audio element sets the volumes";
  EXPECT_FLOAT_EQ(m.getFxVolume(), 0.8f);

  SoundComp* c = soundEntity("e", Vector3());
  // The loader asks for type 0, but the list gives forced_music type 4, so type 4 wins.
  c->loadSound("forced_music", 0, false, 1.0f, 100.0f, folder);
  c->loadSound("untyped", 2, false, 1.0f, 100.0f, folder);
  c->loadSound("blip", 0, false, 1.0f, 100.0f, folder);
  EXPECT_EQ(c->findEntry("forced_music")->type, 4) << "a listed type 4 loads as looping music";
  EXPECT_EQ(c->findEntry("untyped")->type, 2) << "no type in the list: the loader's type";
  EXPECT_FLOAT_EQ(c->findEntry("blip")->maxDistance, 30.0f) << "the list's distance always replaces the loader's";
  // A second load with type 1 and distance 5 is ignored, because the name is already loaded.
  c->loadSound("blip", 1, false, 1.0f, 5.0f, folder);
  EXPECT_EQ(c->findEntry("blip")->type, 0) << "a name already loaded keeps its first load";

  // Without a list: an empty table and both volumes at 1.
  m.setSoundListFile("tests/data/sound/none.xml");
  m.init();
  EXPECT_EQ(m.findParams("blip"), nullptr);
  EXPECT_FLOAT_EQ(m.getMusicVolume(), 1.0f);
  EXPECT_FLOAT_EQ(m.getFxVolume(), 1.0f);
  m.setSoundListFile("tests/data/sound/sounds_params.xml");
}

TEST_F(SoundManagerTest, TypesDecideRestartVolumeAndLoading) {
  struct Case {
    int type;
    bool restarts;  // a second play while active starts a second channel
    float volume;   // channel volume of a play at 1.0: music 0.5 or effects 0.8
  } cases[] = {{0, true, 0.8f}, {1, true, 0.8f}, {2, false, 0.8f}, {3, false, 0.5f}, {4, false, 0.5f}, {7, false, 0.8f}};
  for (const Case& k : cases) {
    // One entity per type, so the shared sound name "music" never collides.
    SoundComp* c = soundEntity("t" + std::to_string(k.type), Vector3(1, 0, 0));
    c->addSound("music", k.type, folder, false);
    SoundEntry* e = c->findEntry("music");
    ASSERT_TRUE(e->sound.isValid()) << "type " << k.type << ": streams fall back from .mp3 to .wav";
    c->play("music", 1.0f, false);
    const FMOD::Channel first = e->channel;
    EXPECT_NEAR(volumeOf(e), k.volume, 1e-6f) << "type " << k.type;
    EXPECT_TRUE(c->isSoundActive("music"));
    c->play("music", 1.0f, false);
    // The channel handle changes only when the type restarts.
    EXPECT_EQ(!(e->channel == first), k.restarts) << "type " << k.type;
    if (k.restarts) {
      EXPECT_TRUE(first.isValid()) << "the first play goes on beside the new one";
    }
    // With the third argument true, an active sound keeps its channel whatever its type.
    c->play("music", 1.0f, true);  // no-restart while active: never a new channel
    EXPECT_TRUE(e->channel.isValid());
  }
}

TEST_F(SoundManagerTest, PositionalSoundMutedBeyondItsDistanceThenStoppedOrFadedIn) {
  // The sound sits at x = 40 with a distance of 10. A listener at the origin is 40 away, so it is
  // out of range.
  SoundComp* c = soundEntity("far", Vector3(40, 0, 0));
  c->loadSound("loop", 0, false, 1.0f, 10.0f, folder);
  SoundEntry* e = c->findEntry("loop");
  c->playSound("loop", false);
  EXPECT_EQ(volumeOf(e), 0.0f) << "played from beyond its distance: silent";
  c->updateSounds(Vector3(0, 0, 0));
  EXPECT_FALSE(e->active);
  EXPECT_FALSE(e->channel.isValid()) << "still far at the next update: stopped";

  // Played again with the listener 1 away, it starts silent and each update adds 0.05. It needs 16
  // updates to reach 1.0 × 0.8.
  c->playSound("loop", false);
  const float expected[] = {0.05f, 0.10f, 0.15f};
  for (float v : expected) {
    c->updateSounds(Vector3(39, 0, 0));
    EXPECT_NEAR(volumeOf(e), v, 1e-5f);
  }
  for (int i = 0; i < 30; ++i) c->updateSounds(Vector3(39, 0, 0));
  EXPECT_NEAR(volumeOf(e), 0.8f, 1e-5f) << "up to volume x effects volume, no further";
}

TEST_F(SoundManagerTest, LoopFadesOutByDistanceAndRestartsInRangeUnlessStopped) {
  SoundComp* c = soundEntity("river", Vector3(0, 0, 0));
  // Type 2 with autoplay, so init starts the loop.
  c->loadSound("loop", 2, true, 1.0f, 10.0f, folder);
  c->init();
  SoundEntry* e = c->findEntry("loop");
  ASSERT_TRUE(e->active);
  const FMOD::Channel first = e->channel;
  int updates = 0;
  while (e->active && updates < 100) {
    c->updateSounds(Vector3(50, 0, 0));
    ++updates;
  }
  // With the listener 50 away, the volume falls from 0.8 by 0.05 per update. 0.8 / 0.05 = 16
  // updates until it stops.
  EXPECT_EQ(updates, 16) << "0.8 down to 0 in steps of 0.05";
  EXPECT_FALSE(first.isValid());

  // Back within 10, the loop restarts and its first update brings it to 0.05.
  c->updateSounds(Vector3(5, 0, 0));
  EXPECT_TRUE(e->active) << "back in range: the loop starts again";
  EXPECT_NEAR(volumeOf(e), 0.05f, 1e-5f);
  c->updateSounds(Vector3(5, 0, 0));
  EXPECT_NEAR(volumeOf(e), 0.10f, 1e-5f);

  // An explicit stopSound keeps the loop off even in range.
  c->stopSound("loop");
  for (int i = 0; i < 3; ++i) c->updateSounds(Vector3(5, 0, 0));
  EXPECT_FALSE(e->active) << "stopped stays off in range";

  c->playSound("loop", false);
  // stopAllSounds, unlike stopSound, does not keep the loop from restarting at the next update.
  c->stopAllSounds();
  c->updateSounds(Vector3(5, 0, 0));
  EXPECT_TRUE(e->active) << "stopAllSounds does not keep a loop from restarting";

  // Asked to fade out while in range, the loop restarts without leaving its old channel running.
  const FMOD::Channel before = e->channel;
  c->fadeOutAll();
  c->updateSounds(Vector3(5, 0, 0));
  EXPECT_FALSE(before.isValid());
  // Only the restarted channel is left playing in the whole system.
  EXPECT_EQ(SoundManager::get().getSystem().getChannelsPlaying(), 1);
}

TEST_F(SoundManagerTest, MusicFadesBySteps) {
  SoundComp* c = soundEntity("bg", Vector3());
  c->addSound("music", 4, folder, false);
  c->addSound("music2", 4, folder, false);
  c->addSound("stream", 3, folder, false);
  SoundEntry* music = c->findEntry("music");
  c->play("music", 1.0f, false);
  EXPECT_NEAR(volumeOf(music), 0.5f, 1e-6f);
  // Volume 1.0 times music 0.5 gives 0.5, and updates leave it there.
  for (int i = 0; i < 5; ++i) c->updateSounds(Vector3());
  EXPECT_NEAR(volumeOf(music), 0.5f, 1e-6f) << "with music volume 0.5 it stays at volume x 0.5";

  c->changeBackgroundMusic("music");
  EXPECT_TRUE(music->active) << "the music already wanted: nothing changes";
  // Switching marks the old music inactive and starts the new one. The old one fades from 0.5 by
  // 0.05, which takes 10 updates (3 + 7) before it stops.
  c->changeBackgroundMusic("music2");
  EXPECT_FALSE(music->active);
  EXPECT_TRUE(c->isSoundActive("music2"));
  const float fade[] = {0.45f, 0.40f, 0.35f};
  for (float v : fade) {
    c->updateSounds(Vector3());
    EXPECT_NEAR(volumeOf(music), v, 1e-5f);
  }
  for (int i = 0; i < 7; ++i) c->updateSounds(Vector3());
  EXPECT_FALSE(music->channel.isValid()) << "faded to 0 and stopped";

  // An unknown name starts nothing, and the current music stops being wanted.
  c->changeBackgroundMusic("not_loaded");
  EXPECT_FALSE(c->isSoundActive("music2")) << "an unknown name only makes every sound unwanted";

  // A type 3 piece plays at the music volume and its fade-in keeps to it.
  c->play("stream", 1.0f, false);
  for (int i = 0; i < 5; ++i) c->updateSounds(Vector3());
  EXPECT_NEAR(volumeOf(c->findEntry("stream")), 0.5f, 1e-6f);

  // Deactivated, the music is silenced but runs; active again, it fades back in.
  c->play("music", 1.0f, false);
  // Deactivating sets the channel volume to 0 but keeps the channel. After activating, one update
  // fades it in to 0.05.
  c->deactivate();
  EXPECT_EQ(volumeOf(music), 0.0f);
  EXPECT_TRUE(music->channel.isValid());
  c->activate();
  c->updateSounds(Vector3());
  EXPECT_NEAR(volumeOf(music), 0.05f, 1e-6f);
}

TEST_F(SoundManagerTest, ComponentsAreReachedByTheirFirstRegisteredName) {
  SoundManager& m = SoundManager::get();
  SoundComp* first = soundEntity("dup", Vector3());
  SoundComp* second = soundEntity("dup", Vector3());
  first->addSound("loop", 0, folder, false);
  second->addSound("loop", 0, folder, false);
  first->init();
  second->init();
  // Both components are named "dup_sound". Only the first to init registers, so the table holds
  // one entry.
  EXPECT_EQ(m.findComponent("dup_sound"), first);
  EXPECT_EQ(m.getComponents().size(), 1u);

  m.playSound("dup_sound", "loop");
  EXPECT_TRUE(first->isSoundActive("loop"));
  EXPECT_FALSE(second->isSoundActive("loop"));
  // A name with no registered component does nothing.
  m.playSound("nobody", "loop");  // no component of that name: nothing at all
  m.stopSound("dup_sound", "loop");
  EXPECT_FALSE(first->isSoundActive("loop"));

  // Marking the component for removal unregisters it, which frees the name for the second
  // component's init.
  first->markForRemoval();
  EXPECT_EQ(m.findComponent("dup_sound"), nullptr);
  EXPECT_TRUE(m.getComponents().empty());
  second->init();  // the name is free again
  EXPECT_EQ(m.findComponent("dup_sound"), second);
  EntityManager::get().clear();  // deleting the component takes it out of the tables
  EXPECT_EQ(m.findComponent("dup_sound"), nullptr);
}

TEST_F(SoundManagerTest, PauseKeepsFadesAndVolumesFromTheSystem) {
  SoundManager& m = SoundManager::get();
  SoundComp* c = soundEntity("bg", Vector3());
  c->addSound("music", 4, folder, false);
  c->init();
  SoundEntry* music = c->findEntry("music");
  c->play("music", 1.0f, false);
  m.update();
  c->fadeOutAll();

  // While paused, neither the fade nor the new music volume 0.3 takes effect. Both the channel and
  // the group stay at 0.5.
  EventDispatcher::get().sendEvent(Event("pause_game"));
  m.setMusicVolume(0.3f);
  for (int i = 0; i < 3; ++i) m.update();
  EXPECT_NEAR(volumeOf(music), 0.5f, 1e-6f) << "no fade while paused";
  float group = 0.0f;
  m.getMusicGroup().getVolume(&group);
  EXPECT_NEAR(group, 0.5f, 1e-6f) << "no volume change while paused";

  EventDispatcher::get().sendEvent(Event("resume_game"));
  // After resuming, one update applies one fade step (0.5 to 0.45) and the group volume 0.3.
  m.update();
  EXPECT_NEAR(volumeOf(music), 0.45f, 1e-6f);
  m.getMusicGroup().getVolume(&group);
  EXPECT_NEAR(group, 0.3f, 1e-6f);
}

TEST_F(SoundManagerTest, ListenerStandsAtThePlayerFacingTheCamera) {
  SoundManager& m = SoundManager::get();
  Entity* player = new Entity;
  player->setTag("player");
  player->setPosition(Vector3(2, 0, 3));
  EntityManager::get().addEntity(player);
  Entity* eye = new Entity;
  eye->setTag("mainCamera");
  eye->setPosition(Vector3(2, 0, 13));
  CameraComp* camera = new CameraComp;
  eye->addComponent(camera);
  camera->lookAt(Vector3(2, 0, 13), Vector3(2, 0, 3), Vector3(0, 1, 0));
  EntityManager::get().addEntity(eye);
  EntityManager::get().findPlayer();

  m.update();
  EXPECT_EQ(m.getListenerPosition(), Vector3(2, 0, 3));
  // Forward runs from the player at z = 3 to the camera at z = 13: (13 - 3) / 10 = 1 on z.
  EXPECT_NEAR(m.getListenerForward().z, 1.0f, 1e-6f) << "from the player towards the camera";

  eye->setPosition(Vector3(2, 0, 3));
  m.update();
  // When the player and camera share a point, forward is the zero vector, with no direction
  // picked.
  EXPECT_EQ(m.getListenerForward(), Vector3(0, 0, 0)) << "player and camera at one point";
}

TEST_F(SoundManagerTest, ReleaseEndsTheSystemAndLeavesHandlesInert) {
  SoundManager& m = SoundManager::get();
  SoundComp* c = soundEntity("old", Vector3());
  c->addSound("loop", 2, folder, true);
  c->init();
  const FMOD::System old = m.getSystem();
  // Release leaves the manager uninitialised, empties the sound table and the component table, and
  // invalidates the old system handle.
  m.release();
  EXPECT_FALSE(m.isInitialised());
  EXPECT_EQ(m.findParams("blip"), nullptr);
  EXPECT_TRUE(m.getComponents().empty());
  m.release();  // again, as the destructor does at exit
  EXPECT_FALSE(old.isValid());

  // The component built on the old system plays nothing and fails nothing.
  c->playSound("loop", false);
  c->updateSounds(Vector3());
  c->stopAllSounds();

  // A fresh init reads the list again and builds a new system.
  m.init();
  EXPECT_TRUE(m.isInitialised());
  EXPECT_NE(m.findParams("blip"), nullptr) << "the next init reads the list again";
  EXPECT_NE(m.getSystem(), old);
}

TEST_F(SoundManagerTest, MissingOrEmptyFileFailsSoftlyWithOneMessage) {
  SoundComp* c = soundEntity("e", Vector3());
  // A missing file logs one error, and so does an empty name. The entry is still kept.
  c->addSound("absent", 0, folder, false);
  EXPECT_EQ(soundtest::errorCount(), 1);
  c->addSound("", 2, folder, true);
  EXPECT_EQ(soundtest::errorCount(), 2);
  ASSERT_NE(c->findEntry("absent"), nullptr) << "the entry is kept";
  c->init();
  c->playSound("absent", false);
  c->updateSounds(Vector3());
  EXPECT_FALSE(c->isSoundActive("absent")) << "silent, and seen not playing";
  SoundComp* again = soundEntity("f", Vector3());
  again->addSound("absent", 0, folder, false);
  // A second component loading the same missing file adds no error: one message per file.
  EXPECT_EQ(soundtest::errorCount(), 2) << "one message per file";
}

// A damaged file is named with what is wrong and what stands in, once however many
// components load it; "cannot open" is said only when no file of the name is there.
TEST_F(SoundManagerTest, DamagedFileIsNamedOnceWithWhatIsWrong) {
  // The sink lambda captures nothing, so it reaches the message list through a static.
  static std::vector<std::string> errors;
  errors.clear();
  Log::setSink([](LogLevel level, const char* text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  const std::string dir = folder + "damaged_" + std::to_string(getpid()) + "/";
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  // Copies the first `size` bytes of the kit's blip.wav into the per-process folder.
  const auto copyCut = [&](const std::string& name, long size) {
    FILE* in = std::fopen((folder + "blip.wav").c_str(), "rb");
    FILE* out = std::fopen((dir + name).c_str(), "wb");
    for (int c; size-- > 0 && (c = std::fgetc(in)) != EOF;) std::fputc(c, out);
    std::fclose(in);
    std::fclose(out);
  };
  // 44 + 22050 / 3 × 2 = 14744 bytes: the header plus 7350 frames of two bytes each, against the
  // header's 22050.
  copyCut("cut.wav", 44 + 22050 / 3 * 2);           // a third of its frames
  copyCut("junk_music.wav", 20);                     // cut inside its header
  copyCut("fallback.mp3", 20);                       // a damaged .mp3 beside a good .wav
  // 2^30 is more than the file holds, so the whole good .wav is copied.
  copyCut("fallback.wav", 1L << 30);
  SoundComp* c = soundEntity("e", Vector3());
  c->addSound("cut", 0, dir, false);
  c->addSound("junk_music", 3, dir, false);
  c->addSound("fallback", 4, dir, false);
  c->addSound("absent", 3, dir, false);
  // A second component loading the cut file adds no message, so only four are expected.
  soundEntity("f", Vector3())->addSound("cut", 0, dir, false);
  EXPECT_TRUE(FMOD::Sound(c->findEntry("cut")->sound).isValid()) << "a cut sound plays the part that is there";
  EXPECT_TRUE(FMOD::Sound(c->findEntry("fallback")->sound).isValid());
  const std::vector<std::string> expected = {
      dir + "cut.wav: the header says 22050 frames but the file holds 7350; sound \"cut\" of e_sound plays the "
            "part that is there",
      dir + "junk_music.wav: not a sound this layer reads",
      dir + "fallback.mp3: not a sound this layer reads",
      "sound \"absent\" of e_sound: cannot open " + dir + "absent.mp3 or .wav",
  };
  ASSERT_EQ(errors.size(), expected.size());
  // Each message has to start with its expected text. Two tails are checked after this.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(errors[i].find(expected[i]), 0u) << errors[i];
  EXPECT_NE(errors[1].find("; sound \"junk_music\" of e_sound is silent"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("; " + dir + "fallback.wav stands in for sound \"fallback\""), std::string::npos)
      << errors[2];
  // Comparing addresses allows "cannot open" only in the fourth message, the one for the name with
  // no file at all.
  for (const std::string& e : errors) EXPECT_TRUE(e.find("cannot open") == std::string::npos || &e == &errors[3]);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
