// Sample files with one number damaged as a bad export or a hand edit leaves it
// ("1e39" is past float's range, "nan", a whole number past int's), read by the
// game's own readers: each names the file and the attribute or the byte offset in
// one error line, and the reader's default, or its refusal of the file, stands in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/XMLAttackParser.h"
#include "game/ai/XMLSplineParser.h"
#include "game/animation/RigidAnimationTrack.h"
#include "game/animation/SplineComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/FileDataProvider.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystemGroupFileHandler.h"
#include "game/physics/CollisionMesh.h"
#include "game/render/MeshFile.h"

namespace {

// Error-level log lines, filled by record and emptied at each SetUp and before each case, so a
// test can count how many of them name one damaged copy's path.
std::vector<std::string> g_errors;
// The sink that SetUp installs keeps only Error lines, so warnings or info lines that also mention
// the path can't make the one-line count fail.
void record(LogLevel level, const char* text) {
  if (level == LogLevel::Error) g_errors.emplace_back(text);
}

// The whole file is read in binary; a missing sample gives an empty string, so damage then fails
// its EXPECT_NE instead of crashing.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample file's bytes with one piece replaced, written under the sample's own name
// into a folder of the test's: the sample data itself stays whole.
class DamagedNumbers : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the writable array in place and returns null on failure, which
  // ASSERT_NE turns into a failed test.
  void SetUp() override {
    char folder[] = "/tmp/nerith_numbers_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    g_errors.clear();
    previous_ = Log::setSink(&record);
  }
  // The previous sink comes back before the entities are cleared, and only the files listed in
  // written_ are removed, because rmdir removes the folder only once it is empty.
  void TearDown() override {
    Log::setSink(previous_);
    EntityManager::get().clear();
    for (const std::string& f : written_) std::remove(f.c_str());
    rmdir(folder_.c_str());
  }

  // Only the first occurrence of from is replaced; if it is absent the test fails, and the copy is
  // still written with the sample's bytes unchanged.
  std::string damage(const std::string& sample, const std::string& from, const std::string& to) {
    std::string bytes = readBytes(sample);
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from << " not in " << sample;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return write(sample, bytes);
  }
  // The four bytes at offset take the float's in-memory bytes; for example, offset towerVertices +
  // 4 overwrites vertex 0's byte 4. An offset within four bytes of the end fails the check and
  // leaves the bytes as they were.
  std::string damageFloatAt(const std::string& sample, size_t offset, float value) {
    std::string bytes = readBytes(sample);
    EXPECT_LE(offset + 4, bytes.size()) << sample;
    if (offset + 4 <= bytes.size()) std::memcpy(&bytes[offset], &value, 4);
    return write(sample, bytes);
  }
  // The copy keeps only the sample's name after its last '/', so "data/mesh/scene0/tower.mesh"
  // becomes folder_/tower.mesh; writing the same name twice overwrites one file.
  std::string write(const std::string& sample, const std::string& bytes) {
    const std::string path = folder_ + "/" + sample.substr(sample.find_last_of('/') + 1);
    std::ofstream(path, std::ios::binary) << bytes;
    written_.push_back(path);
    return path;
  }

  std::string folder_;
  std::vector<std::string> written_;
  Log::Sink previous_ = nullptr;
};

// Default stream formatting prints 0 as "0" and -13 as "-13", which is the text each case's kept
// string is compared against.
std::string text(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
// The three parts are joined by single spaces, so a point reads as "0 8 -45".
std::string text(const Vector3& v) { return text(v.x) + " " + text(v.y) + " " + text(v.z); }

// Where the vertex block of a mesh file starts: the header, then each group's record.
size_t vertexBlockOffset(const std::string& path) {
  // The undamaged sample is parsed so the offset follows its real group records and bone counts.
  FileDataProvider source(path);
  MeshFile file;
  EXPECT_TRUE(file.read(source)) << file.getError();
  size_t offset = sizeof(MeshFile::Header);
  // Each group adds 8 bytes, plus a 4-byte count and 4 bytes per bone from BONES_VERSION on; two
  // groups with 3 and 0 bones add (8+4+12)+(8+4) = 36.
  for (const MeshFile::Group& g : file.groups)
    offset += 8 + (file.header.version >= MeshFile::BONES_VERSION ? 4 + 4 * g.bones.size() : 0);
  return offset;
}

TEST_F(DamagedNumbers, EachReaderNamesTheNumberOnceAndTakesItsDefaultOrRefusesTheFile) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // This is computed once from the intact tower mesh, before any case writes the copy that shares
  // its name.
  const size_t towerVertices = vertexBlockOffset("data/mesh/scene0/tower.mesh");
  // Two render-stage cases share this reader; it prints the int with to_string, so only an exact 0
  // matches.
  const auto renderStage = [](const std::string& path) {
    ParticleGroupComp g;
    ParticleSystemGroupFileHandler().loadInto(path, g);
    return std::to_string(g.renderStage);
  };
  // Each case pairs a writer of the damaged copy with a reader that reports what it kept, plus the
  // error text expected right after the copy's path.
  struct Case {
    const char* what;
    std::function<std::string()> make;        // writes the damaged copy, returns its path
    std::function<std::string(const std::string&)> read;  // what the reader kept
    std::string error;                        // the error line, after the copy's path
    std::string kept;
  } const cases[] = {
      {"an attack's blocked time past float's range",
       [&] { return damage("data/IA/po/attacks/kick1.xml", "time_start_blocked=\"0.05\"", "time_start_blocked=\"1e39\""); },
       [](const std::string& path) {
         XMLAttackParser parser(path);
         parser.xmlParseFile(path);
         return parser.getAttack() ? text(parser.getAttack()->timeStartBlocked) : std::string("no attack");
       },
       ":4: parameters time_start_blocked=\"1e39\" is not a finite number; using 0", "0"},
      {"a particle group's follow radius past float's range",
       [&] { return damage("data/particles/landing.xml", "followRadius=\"0\"", "followRadius=\"1e39\""); },
       [](const std::string& path) {
         ParticleGroupComp g;
         // followRadius starts at 5, so a kept "0" shows that the reader wrote its default rather
         // than leaving the field alone.
         g.followRadius = 5.0f;
         ParticleSystemGroupFileHandler().loadInto(path, g);
         return text(g.followRadius);
       },
       ":3: properties followRadius=\"1e39\" is not a finite number; using 0", "0"},
      {"a render stage that wraps to 0 in 32 bits",
       [&] { return damage("data/particles/landing.xml", "renderStage=\"0\"", "renderStage=\"4294967297\""); },
       renderStage,
       ":3: properties renderStage=\"4294967297\" is out of range for a whole number (-2147483648 to 2147483647); "
       "using 0",
       "0"},
      {"a render stage one past int's range",
       [&] { return damage("data/particles/landing.xml", "renderStage=\"0\"", "renderStage=\"2147483648\""); },
       renderStage,
       ":3: properties renderStage=\"2147483648\" is out of range for a whole number (-2147483648 to 2147483647); "
       "using 0",
       "0"},
      {"a scene object's pose past float's range",
       [&] {
         return damage("data/scenes/scene0/scene0_looks.xml", "transform=\"1 0 0 0 1 0 0 0 1 0 22 0\"",
                       "transform=\"1 0 0 0 1 0 0 0 1 0 1e39 0\"");
       },
       [](const std::string& path) {
         XMLSceneParser parser;
         parser.parseSceneFile(path);
         // The scene names its object "clouds"; a missing entity returns a text that can't equal
         // the expected position.
         const Entity* clouds = EntityManager::get().getEntityByName("clouds");
         return clouds ? text(clouds->getPosition()) : std::string("no clouds");
       },
       ":16: transform transform=\"1 0 0 0 1 0 0 0 1 0 1e39 0\" is not a finite number; using 1 0 0 0 1 0 0 0 1 0 0 0",
       "0 0 0"},
      {"the opening flight's first point",
       [&] { return damage("data/splines/opening_flight.xml", "x=\"-13\"", "x=\"nan\""); },
       [](const std::string& path) {
         SplineComp spline;
         XMLSplineParser(&spline).xmlParseFile(path);
         // A point is printed only when all seven were read; otherwise the count is returned, so a
         // dropped point also fails.
         return spline.getPointCount() == 7 ? text(spline.getPoint(0)) : std::to_string(spline.getPointCount());
       },
       ":10: vertex x=\"nan\" is not a finite number; using 0", "0 8 -45"},
      {"a NaN in the tower's render mesh",
       [&] { return damageFloatAt("data/mesh/scene0/tower.mesh", towerVertices + 4, nan); },
       [](const std::string& path) {
         FileDataProvider source(path);
         MeshFile file;
         const bool read = file.read(source);
         // The error is logged here because the check below counts log lines that name the path.
         Log::error("%s", file.getError().c_str());  // as the mesh manager reports it
         return std::string(read ? "read" : "refused");
       },
       ": vertex 0 holds a number that is not finite at its byte 4 (offset " + std::to_string(towerVertices + 4) + ")",
       "refused"},
      {"an infinity in the tower's collision mesh",
       [&] { return damageFloatAt("data/mesh/scene0/tower.collisionmesh", CollisionMesh::kHeaderSize + 20, -HUGE_VALF); },
       [](const std::string& path) {
         FileDataProvider source(path);
         CollisionMesh mesh;
         return std::string(mesh.read(source) ? "read" : "refused");
       },
       ": vertex 1's z is not a finite number (offset 80)", "refused"},
  };
  // Errors and entities are cleared per case, so an earlier case's lines or the scene's entities
  // can't leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_errors.clear();
    const std::string path = c.make();
    EXPECT_EQ(c.read(path), c.kept);
    std::vector<std::string> named;
    for (const std::string& e : g_errors)
      if (e.find(path) != std::string::npos) named.push_back(e);
    // On failure the first error seen is shown, or "nothing said" when none came.
    ASSERT_EQ(named.size(), 1u) << (g_errors.empty() ? std::string("nothing said") : g_errors.front());
    // The expected text must follow the path directly, so both the file name and the location are
    // checked.
    EXPECT_NE(named[0].find(path + c.error), std::string::npos) << named[0];
    EntityManager::get().clear();
  }
}

// A rigid track's samples are read with fscanf, which takes "nan" and "inf" as numbers.
TEST_F(DamagedNumbers, ARigidTrackRefusesASampleThatIsNotFinite) {
  // The fixed header declares two samples; each row supplies the position and orientation blocks,
  // with one of them damaged.
  const std::string head = "<RigidAnimation>\n<Name> door </Name>\n<NumSamples> 2 </NumSamples>\n"
                           "<Duration> 1 </Duration>\n<Repeats> false </Repeats>\n<Position>\n";
  const struct {
    std::string samples;
    const char* fault;
  } rows[] = {
      {"0 0 0\n1 inf 0\n</Position>\n<Orientation>\n0 0 0 1\n0 0 0 1\n", "position 1 is not a finite number"},
      {"0 0 0\n1 0 0\n</Position>\n<Orientation>\nnan 0 0 1\n0 0 0 1\n", "orientation 0 is not a finite number"},
  };
  // Every row writes the same track.xml, overwriting the previous row's file.
  for (const auto& r : rows) {
    g_errors.clear();
    const std::string path = write("track.xml", head + r.samples + "</Orientation>\n</RigidAnimation>\n");
    RigidAnimationTrack track;
    // A refused file must also leave no positions behind, not a partly filled track.
    EXPECT_FALSE(track.read(path));
    EXPECT_EQ(track.positionCount, 0);
    ASSERT_EQ(g_errors.size(), 1u);
    // The whole line must match exactly, including the "rigid animation" prefix and the index of
    // the bad sample.
    EXPECT_EQ(g_errors[0], "rigid animation " + path + ": " + r.fault);
  }
}

}  // namespace
