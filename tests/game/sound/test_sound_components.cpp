// The components that play sounds by themselves (animation times, footsteps,
// wind, flash of the eyes, waterfall, crackle), the menu's player and the
// level's sound templates.
#include <gtest/gtest.h>

#include <cal3d/cal3d.h>

#include <fstream>
#include <set>
#include <sstream>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/XMLSceneParser.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/sound/AnimationsSoundsComp.h"
#include "game/sound/FlashEyesSoundManager.h"
#include "game/sound/MenuSoundPlayer.h"
#include "game/sound/SmashSoundHandler.h"
#include "game/sound/SoundBuilders.h"
#include "game/sound/StepsSoundComp.h"
#include "game/sound/WaterfallByDistanceComp.h"
#include "game/sound/WindSoundComp.h"
#include "tests/game/physics/FakeCharacterBody.h"
#include "tests/game/sound/SoundTestKit.h"
#include "tests/game/core/EntityFixtures.h"

using soundtest::SoundFixture;

namespace {

// Adds only an entity helper to SoundFixture, so every test here still runs on the loopback system
// with the test sound list, and TearDown clears the entities and releases the manager after each
// test.
class SoundComponents : public SoundFixture {
 protected:
  // Registers a bare entity with a name, tag and position and adds no component. Tests that need
  // init or loaded sounds add their components and call init themselves.
  Entity* entity(const char* name, const char* tag, const Vector3& at) { return fixtures::addEntity(name, tag, at); }
};

// stepName(side, time) has to keep one name for the whole of a second. Over 60 seconds, each side
// has to use exactly three names, which match the three left and three right step files written by
// the kit.
TEST_F(SoundComponents, StepsWithinOneWholeSecondPickTheSameSound) {
  Entity* hun = entity("hun", "hun", Vector3());
  addCharacterSounds(hun, "hun");  // the characters' hook: steps from data/audio/steps/hun/
  // init comes after the character sounds are added, so the SoundComp loads every step file then.
  // The error count has to stay at 0, which means no load failed.
  hun->init();
  EXPECT_EQ(soundtest::errorCount(), 0) << "every step sound of hun is generated";
  StepsSoundComp* steps = hun->getComponent<StepsSoundComp>();
  ASSERT_NE(steps, nullptr);
  // Index 0 collects left-step names and index 1 right-step names. Sets make repeats collapse, so
  // their sizes count the distinct names.
  std::set<std::string> seen[2];
  for (int second = 0; second < 60; ++second) {
    for (int side = 0; side < 2; ++side) {
      // For second 7, for example, the time 7.05 and the time 7.95 have to give the same name,
      // while 8.05 may give another.
      const std::string a = steps->stepName(side, second + 0.05f);
      EXPECT_EQ(steps->stepName(side, second + 0.95f), a) << "second " << second;
      // rfind with start position 0 only matches at the beginning, so a result of 0 means the name
      // starts with that prefix.
      EXPECT_EQ(a.rfind(side == 0 ? "hun_left" : "hun_right", 0), 0u) << a;
      seen[side].insert(a);
    }
  }
  // Exactly three distinct names per side: each variant was picked at some second and no other
  // name ever came up.
  EXPECT_EQ(seen[0].size(), 3u);
  EXPECT_EQ(seen[1].size(), 3u);

  SoundComp* sounds = hun->getComponent<SoundComp>();
  EXPECT_EQ(sounds->getName(), "hunSounds");
  // The timer is not advanced between playing and checking. So stepName with the current time
  // names the same left step that playLeftStep chose.
  steps->playLeftStep();
  steps->playReposition();
  EXPECT_TRUE(sounds->isSoundActive(steps->stepName(0, GameTimer::get().getTime())));
  EXPECT_TRUE(sounds->isSoundActive("hun_reposition"));
}

// The two slots hold the names of two gusts playing at once. When one ends, update picks a
// replacement that differs from both, and each update also moves the wind entity to the player.
TEST_F(SoundComponents, WindKeepsTwoDifferentSoundsAndFollowsThePlayer) {
  Entity* player = entity("player", "player", Vector3(5, 1, 2));
  Entity* wind = entity("wind", "wind_sound", Vector3());
  SoundComp* sounds = new SoundComp("windSounds");
  // Six type-3 wind sounds without autoplay, so there are always at least four candidates that
  // differ from both playing gusts.
  for (int i = 1; i <= 6; ++i) sounds->addSound("wind" + std::to_string(i), 3, folder, false);
  wind->addComponent(sounds);
  WindSoundComp* gusts = new WindSoundComp;
  wind->addComponent(gusts);
  // The player has to be found before updating, since the wind follows the entity tagged "player".
  EntityManager::get().findPlayer();
  // Before the first update, each slot holds a single space and no real sound name.
  EXPECT_EQ(gusts->slot(0), " ");

  // The first update fills both slots and moves the wind to the player at (5, 1, 2).
  gusts->update();
  EXPECT_EQ(wind->getPosition(), player->getPosition());
  for (int round = 0; round < 40; ++round) {
    ASSERT_NE(gusts->slot(0), gusts->slot(1));
    EXPECT_TRUE(sounds->isSoundActive(gusts->slot(0)));
    EXPECT_TRUE(sounds->isSoundActive(gusts->slot(1)));
    // One ends: its replacement differs from both sounds that were playing.
    const std::string ended = gusts->slot(round % 2), other = gusts->slot(1 - round % 2);
    // Loopback channels never finish on their own, so stopping the sound stands in for the gust
    // ending.
    sounds->stopSound(ended);
    gusts->update();
    EXPECT_NE(gusts->slot(round % 2), ended);
    EXPECT_NE(gusts->slot(round % 2), other);
  }
  // The player moves after the rounds, and the next update has to carry the wind to (-3, 0, 7).
  player->setPosition(Vector3(-3, 0, 7));
  gusts->update();
  EXPECT_EQ(wind->getPosition(), Vector3(-3, 0, 7));
}

// init loads five flash sounds. flashName depends on the counter plus the whole seconds, so (4,
// 10.5) and (3, 11.5) both give 14. A play then takes exactly one of the five.
TEST_F(SoundComponents, FlashPlaysOneOfFiveAndOutlivesItsSystem) {
  Entity* masks = entity("masks", "mask_manager", Vector3());
  FlashEyesSoundManager* flash = new FlashEyesSoundManager("maskManagerSound");
  masks->addComponent(flash);
  masks->init();
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(flash->find("flash_eyes" + std::to_string(i))->sound.isValid()) << i;
  EXPECT_EQ(flash->flashName(3, 10.2f), flash->flashName(3, 10.9f));
  EXPECT_EQ(flash->flashName(4, 10.5f), flash->flashName(3, 11.5f)) << "counter plus whole seconds";
  flash->playFlash();
  int channels = 0;
  // Counts channels over all five entries, so a result of 1 means exactly one flash is playing.
  for (int i = 1; i <= 5; ++i) channels += static_cast<int>(flash->find("flash_eyes" + std::to_string(i))->channels.size());
  EXPECT_EQ(channels, 1);
  flash->update();

  // The level unloads and its system goes; the component keeps the old one, which does nothing.
  SoundManager::get().release();
  flash->playFlash();
  flash->update();
  // After the system is released, a play followed by an update leaves no flash entry holding a
  // channel.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(flash->find("flash_eyes" + std::to_string(i))->channels.empty());
}

TEST_F(SoundComponents, AnimationSoundsFireOncePerRunOfTheirAnimation) {
  // Skipped when the hun animation data is absent. The audio files below are written to a
  // per-process folder, so tests running side by side do not clash.
  if (!std::ifstream("data/animation/hun/hun.csf").good()) GTEST_SKIP() << "data/animation/hun is not generated";
  const std::string audio = testing::TempDir() + "anim_sounds_" + std::to_string(getpid()) + "/";
  ASSERT_EQ(std::system(("mkdir -p " + audio + "walker").c_str()), 0);
  for (const char* n : {"idle_breath", "jump_whoosh", "run_loop", "run_cancel"})
    soundgen::writeSound(audio + "walker/" + n + ".wav", soundgen::tone(22050, 1.0f, 300.0f, 0.3f), 22050, nullptr);
  // Three records: idle at time 0.0; jump at 0.05 with volume 0.5, nested in another element; and
  // run, a type-2 loop with a cancel sound. The cancel sound is not a record of its own.
  std::ofstream(audio + "walker/params.xml") << "<anims>"
      "<audio anim=\"idle\" sound=\"idle_breath\" time=\"0.0\"/>"
      "<x><audio anim=\"jump\" sound=\"jump_whoosh\" time=\"0.05\" volume=\"0.5\"/></x>"
      "<audio anim=\"run\" sound=\"run_loop\" type=\"2\" cancel_sound=\"run_cancel\"/>"
      "</anims>";
  // The audio folder and the loading mode are static settings. They are put back at the end of the
  // test, so later tests read data/audio/ again.
  AnimationsSoundsComp::setAudioFolder(audio);
  CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
  // Each animation update advances by 0.1 s.
  GameTimer::get().delta = 0.1f;

  Entity* walker = entity("walker", "walker", Vector3());
  AnimationComp* anim = new AnimationComp;
  anim->createCoreModel("hun");
  anim->loadAnimationParams("hun");
  ASSERT_TRUE(anim->createModel());
  walker->addComponent(anim);
  SoundComp* sounds = new SoundComp("walkerSounds");
  walker->addComponent(sounds);
  AnimationsSoundsComp* fired = new AnimationsSoundsComp;
  walker->addComponent(fired);
  // init comes after all three components are added. The sound records are read here, and a loop's
  // cancel sound is loaded next to its loop.
  walker->init();
  ASSERT_EQ(fired->getSounds().size(), 3u);
  ASSERT_NE(sounds->findEntry("run_cancel"), nullptr) << "the loop's cancel sound is loaded beside it";

  // Time 0.0 fires on the first frame past 0, not at 0.
  fired->update();
  EXPECT_FALSE(sounds->isSoundActive("idle_breath"));
  // Three animation updates take the idle cycle 0.3 s in, past its time of 0.0.
  for (int i = 0; i < 3; ++i) anim->update();
  fired->update();
  EXPECT_TRUE(sounds->isSoundActive("idle_breath"));
  // The channel is kept so that, after 30 more frames (3 s), an unchanged handle shows the cycle
  // fired only once.
  const FMOD::Channel breath = sounds->findEntry("idle_breath")->channel;
  for (int i = 0; i < 30; ++i) {
    anim->update();
    fired->update();
  }
  EXPECT_EQ(sounds->findEntry("idle_breath")->channel, breath) << "a cycle that keeps running fires once";

  // An action fires once per run, again when it runs again.
  FMOD::Channel last;
  // Two runs of the jump action. `last` starts as an empty handle, so run 0 compares against no
  // channel at all.
  for (int run = 0; run < 2; ++run) {
    anim->playAction("jump");
    int frames = 0;
    while (!anim->isActionRunning("jump") && frames++ < 5) anim->update();
    for (int i = 0; i < 3; ++i) {
      anim->update();
      fired->update();
    }
    SoundEntry* whoosh = sounds->findEntry("jump_whoosh");
    EXPECT_TRUE(whoosh->active) << "run " << run;
    EXPECT_FALSE(whoosh->channel == last) << "run " << run;
    // The volume 0.5 comes from the record's volume attribute and not from the list.
    EXPECT_NEAR(whoosh->volume, 0.5f, 1e-6f);
    last = whoosh->channel;
    // Plays the action out, capped at 100 frames, and then gives one more update. The component
    // sees the action stop, so the next playAction counts as a new run.
    for (frames = 0; anim->isActionRunning("jump") && frames < 100; ++frames) {
      anim->update();
      fired->update();
    }
    fired->update();
  }

  // A looping record stops with its animation.
  anim->playCycle("run");
  for (int i = 0; i < 3; ++i) {
    anim->update();
    fired->update();
  }
  EXPECT_TRUE(sounds->isSoundActive("run_loop"));
  anim->playCycle("idle");
  // Updates until the run cycle is no longer active, capped at 40 frames. The test expects both
  // the loop and its cancel sound to be silent afterwards.
  for (int i = 0; i < 40 && anim->isCycleActive("run"); ++i) anim->update();
  fired->update();
  EXPECT_FALSE(sounds->isSoundActive("run_loop"));
  EXPECT_FALSE(sounds->isSoundActive("run_cancel"));

  AnimationsSoundsComp::setAudioFolder("data/audio/");
  CalLoader::setLoadingMode(0);
  // The hun core model was loaded, so entities and the animation manager are cleared along with
  // the static settings.
  EntityManager::get().clear();
  AnimationManager::get().clear();
}

// Checks the shipped data. Each character's params.xml has to list the named sounds, and every
// listed sound and cancel sound has to have a .wav file once sounds are generated.
TEST_F(SoundComponents, EveryCharactersAnimationSoundIsShipped) {
  // The code plays "recharge" and "recharge_cancel" by name; the guardians have a list too.
  const struct {
    const char* tag;
    std::set<std::string> mustList;
  } cases[] = {
      {"hun", {"recharge", "recharge_cancel"}},
      {"po", {"recharge", "recharge_cancel"}},
      {"enemy", {"guardian_swing"}},
  };
  for (const auto& c : cases) {
    const std::string folder = std::string("data/audio/") + c.tag + "/";
    XMLAnimationsSoundsParser parser;
    ASSERT_TRUE(parser.xmlParseFile(folder + "params.xml")) << folder;
    std::set<std::string> listed;
    for (const AnimationSound& a : parser.sounds) {
      listed.insert(a.sound);
      if (!a.cancelSound.empty()) listed.insert(a.cancelSound);
    }
    for (const std::string& name : c.mustList) EXPECT_TRUE(listed.count(name)) << c.tag << ": " << name;
    // hun_breath.wav serves as the marker for generated sounds. When it is missing, only the lists
    // are checked.
    if (!std::ifstream("data/audio/hun/hun_breath.wav").good()) continue;  // sounds not generated
    for (const std::string& name : listed)
      EXPECT_TRUE(std::ifstream(folder + name + ".wav").good()) << folder << name << ".wav";
  }
}

TEST_F(SoundComponents, MenuPlayerClicksOverlapMusicDoesNotAndDisabledMeansFrozen) {
  MenuSoundPlayer menu;
  menu.setFolder(folder);
  EXPECT_TRUE(menu.isEnabled()) << "enabled from the start";
  // Types 0, 4 and 3: a click, a music loop and a streamed piece.
  menu.loadSound("blip", 0);
  menu.loadSound("music", 4);
  menu.loadSound("stream", 3);
  // Stopping a name that never played, or a name never loaded, must leave everything as it was.
  menu.stopSound("stream");  // never played: touches nothing
  menu.stopSound("unknown");

  menu.playSound("blip");
  const FMOD::Channel first = menu.findEntry("blip")->channel;
  menu.playSound("blip");
  // A type-0 click starts a new channel while the first is still valid, so two clicks overlap.
  EXPECT_FALSE(menu.findEntry("blip")->channel == first);
  EXPECT_TRUE(first.isValid()) << "a click restarts beside the one playing";
  // 0.6 is the volume that the sound list gives blip.
  EXPECT_NEAR(volumeOf(menu.findEntry("blip")), 0.6f, 1e-6f) << "the list volume, not scaled by a group";
  menu.playSound("music");
  const FMOD::Channel music = menu.findEntry("music")->channel;
  menu.playSound("music");
  // Type 4 does not restart: a second play keeps the same channel.
  EXPECT_EQ(menu.findEntry("music")->channel, music);

  menu.stopSound("music");
  // The menu player stops without a fade: the handle is invalid right after the call.
  EXPECT_FALSE(music.isValid()) << "stopped at once";
  menu.update();
  menu.update();

  // The effects volume reaches the clicks at the next update, and only while enabled.
  auto clickLevel = [&](float fx, bool enabled) {
    menu.stopAllSounds();
    SoundManager::get().setFxVolume(fx);
    enabled ? menu.enableSounds() : menu.disableSounds();
    menu.update();
    menu.playSound("blip");
    // 44100 / 5 = 8820 frames, and two samples per frame make 17640 floats. renderLoopback is
    // given the frame count, 8820.
    std::vector<float> out(44100 / 5 * 2);
    menu.getSystem().renderLoopback(out.data(), static_cast<int>(out.size() / 2));
    // Past the first 50 ms, where the mixer may still ramp from the source's previous gain.
    double sum = 0;
    // 4410 interleaved samples are 2205 frames, that is 50 ms at 44100 Hz.
    for (size_t i = 4410; i < out.size(); ++i) sum += out[i] * out[i];
    return std::sqrt(sum / (out.size() - 4410));
  };
  const double full = clickLevel(1.0f, true);
  ASSERT_GT(full, 0.01);
  EXPECT_NEAR(clickLevel(0.3f, true) / full, 0.3, 0.02);
  // Disabled, the group keeps the 0.3 set by the previous call even though fx is now 1.0, so the
  // ratio stays 0.3.
  EXPECT_NEAR(clickLevel(1.0f, false) / full, 0.3, 0.02) << "disabled: the group keeps its volume";
}

// Builds six objects from templates. For each checked sound, it tests the SoundComp name, the
// entry's type and the autoplay flag.
TEST_F(SoundComponents, TemplatesBuildTheirSoundsAsListed) {
  registerSoundBuilders();
  XMLSceneParser parser;
  std::istringstream scene(
      "<scene>"
      "<obj template=\"sound\" name=\"river\" sound=\"river_loop\"/>"
      "<obj template=\"sound\" name=\"mute\"/>"
      "<obj template=\"wind_sound\" name=\"wind\"/>"
      "<obj template=\"background_sound\" name=\"bg\"/>"
      "<obj template=\"wf_sound_particle\" name=\"falls\"/>"
      "<obj template=\"smash_sound\" name=\"floor\"/>"
      "</scene>");
  ASSERT_TRUE(parser.xmlParseStream(scene, "sounds")) << parser.getErrorText();
  EntityManager& entities = EntityManager::get();
  // Per row: entity name, expected SoundComp name, the sound to look up, its type and its autoplay
  // flag.
  struct Case {
    const char* entity;
    const char* component;
    const char* sound;
    int type;
    bool autoplay;
  } cases[] = {
      {"river", "river_sound", "river_loop", 2, true},
      {"mute", "mute_sound", "", 2, true},
      {"wind", "windSounds", "wind6", 3, false},
      {"bg", "background_music", "AscensionComplete", 4, false},
      {"bg", "background_music", "camera_combat", 1, false},
      {"bg", "background_music", "combat_end", 1, false},
      {"falls", "falls_sounds", "waterfall", 2, false},
      {"floor", "floor_sounds", "crackle", 1, false},
  };
  for (const Case& c : cases) {
    Entity* e = entities.getEntityByName(c.entity);
    ASSERT_NE(e, nullptr) << c.entity;
    SoundComp* sound = e->getComponent<SoundComp>();
    ASSERT_NE(sound, nullptr) << c.entity;
    EXPECT_EQ(sound->getName(), c.component);
    const SoundEntry* entry = sound->findEntry(c.sound);
    ASSERT_NE(entry, nullptr) << c.entity << " " << c.sound;
    EXPECT_EQ(entry->type, c.type) << c.sound;
    EXPECT_EQ(entry->autoplay, c.autoplay) << c.sound;
  }
  // bg holds 9 entries, of which only three are checked by name. mute holds only the entry with
  // the empty name.
  EXPECT_EQ(entities.getEntityByName("bg")->getComponent<SoundComp>()->getEntries().size(), 9u);
  EXPECT_EQ(entities.getEntityByName("mute")->getComponent<SoundComp>()->getEntries().size(), 1u);
  EXPECT_NE(entities.getEntityByName("wind")->getComponent<WindSoundComp>(), nullptr);

  Entity* falls = entities.getEntityByName("falls");
  // The waterfall template gives its own tag, leaves out physics, lowers the sound by 11 and adds
  // a mobile particle group that is not yet playing.
  EXPECT_EQ(falls->getTag(), "trigger_waterfall");
  EXPECT_EQ(falls->getComponent<ColliderComp>(), nullptr) << "a waterfall has no physics";
  EXPECT_EQ(falls->findComponent<PhysicBodyComp>(), nullptr);
  EXPECT_EQ(falls->getComponent<SoundComp>()->getOffset(), Vector3(0, -11, 0));
  EXPECT_NE(falls->getComponent<WaterfallByDistanceComp>(), nullptr);
  ParticleGroupComp* water = falls->getComponent<ParticleGroupComp>();
  ASSERT_NE(water, nullptr);
  EXPECT_FALSE(water->isPlaying()) << "the falling water waits for the player";
  EXPECT_TRUE(water->isMobile);

  // The smash template adds a collider, a dynamic body with mass 0 and the handler, and raises the
  // sound by 1.
  Entity* floor = entities.getEntityByName("floor");
  EXPECT_NE(floor->getComponent<ColliderComp>(), nullptr);
  ASSERT_NE(floor->getComponent<DynamicRigidbodyComp>(), nullptr);
  EXPECT_EQ(floor->getComponent<DynamicRigidbodyComp>()->mass, 0.0f);
  EXPECT_NE(floor->getComponent<SmashSoundHandler>(), nullptr);
  EXPECT_EQ(floor->getComponent<SoundComp>()->getOffset(), Vector3(0, 1, 0));
}

// A distance of 24.9 starts the sound and 25.0 does not. The player stands 30 up, so height is
// left out of the distance.
TEST_F(SoundComponents, WaterfallStartsOnceWhenThePlayerComesWithin25OnTheGround) {
  struct Case {
    float dx;
    bool starts;
  } cases[] = {{24.9f, true}, {25.0f, false}};
  for (const Case& c : cases) {
    Entity* player = entity("player", "player", Vector3(c.dx, 30, 0));
    Entity* falls = entity("falls", "trigger_waterfall", Vector3(0, 0, 0));
    SoundComp* sound = new SoundComp("falls_sounds");
    sound->addSound("loop", 2, folder, false);
    falls->addComponent(sound);
    WaterfallByDistanceComp* starter = new WaterfallByDistanceComp;
    falls->addComponent(starter);
    EntityManager::get().findPlayer();
    starter->update();
    // Only "loop" is loaded, so nothing plays. The starter has to stay armed, or the later update
    // could not start "waterfall".
    EXPECT_EQ(sound->isSoundActive("loop"), false) << "the sound is called waterfall, not loop";
    sound->addSound("waterfall", 2, folder, false);
    starter->update();
    EXPECT_EQ(sound->isSoundActive("waterfall"), c.starts) << c.dx;
    // After it has fired, the starter deactivates itself. Out of range it stays active.
    EXPECT_EQ(starter->isActive(), !c.starts) << "it fires once, then stops";
    (void)player;
    // Each case clears, so the next case can reuse the names "player" and "falls".
    EntityManager::get().clear();
  }
}

using GroundedBody = FakeCharacterBody;

TEST_F(SoundComponents, CrackleAtTheFirstSmashOnTheNearestPlatform) {
  // Ties go to the later name; a platform the level lacks is infinitely far.
  entity("cucharabridge", "platform", Vector3(-5, 0, 0));
  entity("p_floating_b002", "platform", Vector3(5, 0, 0));
  EXPECT_EQ(SmashSoundHandler::nearestPlatform(Vector3(0, 3, 0)), "p_floating_b003");
  // At (4, 0, 1), b002 lies about 1.41 away and cucharabridge about 9.06, while b003 does not
  // exist yet.
  EXPECT_EQ(SmashSoundHandler::nearestPlatform(Vector3(4, 0, 1)), "p_floating_b002");
  entity("p_floating_b003", "platform", Vector3(0, 0, -20));
  // b003 now lies at (0, 0, -20). From (-4, 0, 0), cucharabridge at distance 1 beats b002 at 9 and
  // b003 at about 20.4.
  EXPECT_EQ(SmashSoundHandler::nearestPlatform(Vector3(-4, 0, 0)), "cucharabridge");

  Entity* player = entity("player", "player", Vector3());
  // The fake body's `ground` field names what the player stands on, as the handler reads it.
  GroundedBody* body = new GroundedBody;
  player->addComponent(body);
  Entity* floor = entity("floor", "smash_sound", Vector3(4, 0, 0));
  SmashSoundHandler* handler = new SmashSoundHandler;
  floor->addComponent(handler);
  SoundComp* sound = new SoundComp("floor_sounds");
  sound->addSound("crackle", 1, "data/audio/", false);
  floor->addComponent(sound);
  floor->init();
  // At init, the handler takes the platform nearest the floor at (4, 0, 0). That is b002 at 1,
  // against 9 and about 20.4.
  EXPECT_EQ(handler->getPlatformName(), "p_floating_b002");

  body->ground = "";  // airborne: nothing, and the handler stays armed
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_FALSE(sound->isSoundActive("crackle"));
  // On a platform other than its own, a smash neither plays the sound nor marks the handler as
  // having crackled.
  body->ground = "cucharabridge";
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_FALSE(handler->hasCrackled());
  body->ground = "p_floating_b002";
  EventDispatcher::get().sendEvent(Event("smash"));
  EXPECT_TRUE(sound->isSoundActive("crackle"));
  const FMOD::Channel once = sound->findEntry("crackle")->channel;
  EventDispatcher::get().sendEvent(Event("smash"));
  // A second smash on the right platform keeps the same channel, so the crackle plays at most
  // once.
  EXPECT_EQ(sound->findEntry("crackle")->channel, once) << "at most once";
  EntityManager::get().clear();
  EventDispatcher::get().sendEvent(Event("smash"));  // the deleted handler no longer listens
  // Removes the dispatcher's listeners so later tests start without them.
  EventDispatcher::get().clear();
}

}  // namespace
