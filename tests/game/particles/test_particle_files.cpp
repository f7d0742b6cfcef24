// The particle system and group files: reader defaults, round trips through
// the writer, and the group file's rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemFileHandler.h"
#include "game/particles/ParticleSystemGroupFileHandler.h"

namespace {

// Makes a unique empty file with mkstemp and closes its descriptor, then reopens it by name
// through ofstream, which truncates it and writes the text. The caller owns the returned path and
// must remove it.
std::string tempFile(const std::string& text) {
  char name[] = "/tmp/nerith_particles_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  std::ofstream(name) << text;
  return name;
}

// The text is loaded into a default-constructed system, so any field the file leaves alone keeps
// its constructor value. The temporary file is removed before the system is returned.
ParticleSystem readSystem(const std::string& text) {
  const std::string path = tempFile(text);
  ParticleSystem s;
  ParticleSystemFileHandler().loadInto(path, s);
  std::remove(path.c_str());
  return s;
}

// b is constructed right after a, so the number after the seven-character "system_" prefix of its
// name must be exactly one more than a's.
TEST(ParticleFiles, AFreshSystemHasItsConstructorValues) {
  ParticleSystem a, b;
  EXPECT_EQ(a.emitterMaxParticles.orVal, 100);
  EXPECT_FLOAT_EQ(a.particleLifeTime.orVal, 2.0f);
  EXPECT_EQ(a.textureName, "tile_test");
  EXPECT_EQ(a.meshName, "particle");
  EXPECT_FLOAT_EQ(a.stopFadeDuration, 1.0f);
  EXPECT_TRUE(a.particleSize.enabled);
  EXPECT_FLOAT_EQ(a.particleSize.strengths[1].time, 0.5f);
  // Names count up one construction at a time.
  EXPECT_EQ(std::stoi(b.name.substr(7)), std::stoi(a.name.substr(7)) + 1);
}

// An empty system element reads nothing at all. Elements that are present but carry no attributes
// make the reader apply its own defaults, which can differ from the constructor's: animCycleType
// goes from 0 to 1, stopFadeDuration from 1 to 0, and textureName from "tile_test" to "default".
TEST(ParticleFiles, ElementsPresentButEmptyTakeTheReaderDefaults) {
  const ParticleSystem empty = readSystem("<system></system>");
  EXPECT_EQ(empty.name.rfind("system_", 0), 0u);  // nothing read: the constructor's name stays
  // The life element is still read when it sits inside an unrelated outer element.
  const ParticleSystem s = readSystem(
      "<system><emitter/><texture/><visualizacion/><outer><life/></outer></system>");
  // Booleans and ints are turned into floats so that every field can be checked with one loop, and
  // each row carries a label for the failure message.
  const struct {
    const char* what;
    float got, expected;
  } cases[] = {
      {"emitterIsLooping", s.emitterIsLooping ? 1.0f : 0.0f, 0},
      {"emitterMaxParticles", float(s.emitterMaxParticles.orVal), 1},
      {"emitterDelay", s.emitterDelay.orVal, 1},
      {"emitterLifeTime", s.emitterLifeTime.orVal, 1},
      {"tilesX", float(s.tilesX), 1},
      {"animCycleType (constructor 0)", float(s.animCycleType), 1},
      {"animFramerate", float(s.animFramerate), 1},
      {"stopFadeDuration (constructor 1)", s.stopFadeDuration, 0},
      {"particle colour time 2", s.particleColor.times[2], 0},
      {"life colour time 1", s.prototype.color.times[1], 0.5f},
      {"life colour time 2", s.prototype.color.times[2], 0},
      {"nested life element", s.particleLifeTime.orVal, 1},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(s.name, "noname_in_xml");
  EXPECT_EQ(s.textureName, "default");

  // Integer fields written with a fraction are truncated toward zero. 12.9 reads as 12 and -3.7
  // reads as -3, not -4.
  const struct {
    const char* text;
    int expected;
  } ints[] = {{"12.9", 12}, {"-3.7", -3}};
  for (const auto& c : ints)
    EXPECT_EQ(readSystem(std::string("<system><emitter emitterMaxParticles.orVal=\"") + c.text + "\"/></system>")
                  .emitterMaxParticles.orVal,
              c.expected);
}

// Every field set here differs from the constructor's value, so each expectation below can only
// pass if the writer emitted the field and the reader parsed it back.
TEST(ParticleFiles, ASystemWrittenReadsBackTheSame) {
  ParticleSystem out;
  out.name = "fire & \"smoke\" <hot>";  // escaped on writing
  out.emitterIsLooping = false;
  // With only six significant digits this would read back as 1234570.
  out.emitterMaxParticles.orVal = 1234567;  // written as a float with the digits it needs
  out.particleLifeTime.orVal = 0.25f;
  out.particleLifeTime.strengths[2].time = 0.75f;
  out.particleLifeTime.strengths[2].strength = 0.3f;
  out.posRandOffset = Vector3(1, 2, 3);
  out.acceleration.orVal = Vector3(0, -1, 0.5f);
  out.prototype.alpha.strengths[3].strength = 0.0f;
  out.prototype.color.colors[1] = Vector3(1, 0.5f, 0);
  out.magnetsForce[2].orVal = 7.5f;
  out.magnetsPosition[1] = Vector3(4, 5, 6);
  out.textureName = "fire";
  out.tilesX = 4;
  out.onDead = true;
  out.onDeadGroupName = "puff";
  out.collisionIsTrigger = true;
  // The writer overwrites this empty unique file.
  const std::string path = tempFile("");
  ASSERT_TRUE(ParticleSystemFileHandler().saveSystem(path, out));
  ParticleSystem in;
  ParticleSystemFileHandler().loadInto(path, in);
  std::remove(path.c_str());
  EXPECT_EQ(in.name, out.name);
  EXPECT_FALSE(in.emitterIsLooping);
  EXPECT_EQ(in.emitterMaxParticles.orVal, 1234567);
  EXPECT_FLOAT_EQ(in.particleLifeTime.orVal, 0.25f);
  EXPECT_FLOAT_EQ(in.particleLifeTime.strengths[2].strength, 0.3f);
  EXPECT_FLOAT_EQ(in.particleLifeTime.strengths[2].time, 0.75f);
  EXPECT_EQ(in.posRandOffset, out.posRandOffset);
  EXPECT_EQ(in.acceleration.orVal, out.acceleration.orVal);
  EXPECT_FLOAT_EQ(in.prototype.alpha.strengths[3].strength, 0.0f);
  EXPECT_EQ(in.prototype.color.colors[1], out.prototype.color.colors[1]);
  EXPECT_FLOAT_EQ(in.magnetsForce[2].orVal, 7.5f);
  EXPECT_EQ(in.magnetsPosition[1], out.magnetsPosition[1]);
  EXPECT_EQ(in.textureName, "fire");
  EXPECT_EQ(in.tilesX, 4);
  EXPECT_TRUE(in.onDead);
  EXPECT_EQ(in.onDeadGroupName, "puff");
  EXPECT_TRUE(in.collisionIsTrigger);
  // Keys 4 to 7 of particleSize were never set, and each one reads back with time 1 and strength
  // 1.
  for (int k = 4; k < 8; ++k) {
    EXPECT_FLOAT_EQ(in.particleSize.strengths[k].time, 1.0f);
    EXPECT_FLOAT_EQ(in.particleSize.strengths[k].strength, 1.0f);
  }
}

// The library is a singleton reached through get(), so each test points it at the test data folder
// and then restores the game folder for the code that runs afterwards.
class GroupFiles : public ::testing::Test {
 protected:
  void SetUp() override { ParticleGroupLibrary::get().setFolder("tests/data/particles/"); }
  void TearDown() override { ParticleGroupLibrary::get().setFolder("data/particles/"); }
};

// "odd" holds system elements without a type or with type 1, and none of them is kept. The two
// that remain take their names from an "instance" property. updatePriority and renderStage come
// back inside their ranges, and enableCulling, absent from the file, is true.
TEST_F(GroupFiles, SystemElementsNamePropertiesAndOutOfRangeValuesAreClamped) {
  ParticleGroupComp g;
  g.loadGroup("odd");
  ASSERT_EQ(g.systems.size(), 2u);  // no type and type 1 add nothing
  EXPECT_EQ(g.systems[0].name, "flame");  // "instance" of a particleSystem element
  EXPECT_EQ(g.systems[1].name, "glow");
  EXPECT_EQ(g.updatePriority, 1);
  EXPECT_EQ(g.renderStage, 0);
  EXPECT_TRUE(g.enableCulling);  // reader default
  EXPECT_FLOAT_EQ(g.followRadius, 0.0f);
  EXPECT_EQ(g.name, "odd");

  // A group with no file of its own is filled from Checkpoint.xml but still carries the name it
  // was asked for.
  ParticleGroupComp missing;
  missing.loadGroup("no_such_group");  // read from Checkpoint.xml, keeping the name asked for
  ASSERT_EQ(missing.systems.size(), 1u);
  EXPECT_EQ(missing.systems[0].name, "glow");
  EXPECT_EQ(missing.name, "no_such_group");
}

// followRadius and updatePriority are changed after loading, so the round trip has to carry edited
// values, not just what fire.xml held. isAutoPlay and renderStage 1 are never set here, so they
// can only come from the loaded group.
TEST_F(GroupFiles, AGroupWrittenReadsBackTheSame) {
  ParticleGroupComp out;
  out.loadGroup("fire");
  out.followRadius = 2.5f;
  out.updatePriority = 1;
  const std::string path = tempFile("");
  ASSERT_TRUE(ParticleSystemGroupFileHandler().saveGroup(path, out));
  ParticleGroupComp in;
  ParticleSystemGroupFileHandler().loadInto(path, in);
  std::remove(path.c_str());
  ASSERT_EQ(in.systems.size(), 1u);
  EXPECT_EQ(in.systems[0].name, "flame");
  EXPECT_TRUE(in.isAutoPlay);
  EXPECT_FLOAT_EQ(in.followRadius, 2.5f);
  EXPECT_EQ(in.updatePriority, 1);
  EXPECT_EQ(in.renderStage, 1);
}

// The four group files of the test folder are listed without their extension. loadAll must run
// before hasPrototype can report "fire".
TEST_F(GroupFiles, TheLibraryListsGroupFilesAndCopiesPrototypes) {
  ParticleGroupLibrary& library = ParticleGroupLibrary::get();
  const std::vector<std::string> names = library.listGroupFiles();
  EXPECT_EQ(names, (std::vector<std::string>{"Checkpoint", "fire", "odd", "spawner"}));
  library.loadAll();
  ASSERT_TRUE(library.hasPrototype("fire"));
  ParticleGroupComp g;
  // Passing true makes the group a copy of the prototype, so changing the copy's texture leaves
  // the prototype's "glow" as it was.
  library.loadGroup(g, "fire", true);
  ASSERT_EQ(g.systems.size(), 1u);
  g.systems[0].textureName = "changed";  // a copy, not the prototype
  EXPECT_EQ(library.prototypeSlot("fire").systems[0].textureName, "glow");
}

}  // namespace
