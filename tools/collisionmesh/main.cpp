// collisionmesh: writes .collisionmesh files for the sample data and tests.
//   collisionmesh box <out> <minx> <miny> <minz> <maxx> <maxy> <maxz>
//   collisionmesh plane <out> <size> <y>
//   collisionmesh sphere <out> <radius> <segments>
//   collisionmesh terrain <out> <size> <cells> <amplitude>
//   collisionmesh obj <in.obj> <out>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/collisionmesh/CollisionMeshWriter.h"

namespace {

// Exit code 2 marks a bad command line, apart from 1 for a failed read or write.
int usage() {
  std::fprintf(stderr,
               "usage: collisionmesh box <out> <minx> <miny> <minz> <maxx> <maxy> <maxz>\n"
               "       collisionmesh plane <out> <size> <y>\n"
               "       collisionmesh sphere <out> <radius> <segments>\n"
               "       collisionmesh terrain <out> <size> <cells> <amplitude>\n"
               "       collisionmesh obj <in.obj> <out>\n");
  return 2;
}

bool number(const char* text, float& out) {
  char* end = nullptr;
  out = std::strtof(text, &end);
  // Accepts only text that is wholly a finite number, so "3x", "" and "inf" are refused.
  return end != text && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string kind = argv[1];
  CollisionMeshWriter writer;
  std::string out;
  std::string error;
  // argc counts the program and the kind: box needs out plus six numbers, nine in all.
  if (kind == "box" && argc == 9) {
    float v[6];
    for (int i = 0; i < 6; ++i) {
      if (!number(argv[3 + i], v[i])) return usage();
    }
    // v holds min x y z and then max x y z, so v + 3 is the max corner.
    writer.addBox(v, v + 3);
    out = argv[2];
  } else if (kind == "plane" && argc == 5) {
    float size, y;
    if (!number(argv[3], size) || !number(argv[4], y)) return usage();
    writer.addPlane(size, y);
    out = argv[2];
  } else if (kind == "sphere" && argc == 5) {
    float radius, segments;
    if (!number(argv[3], radius) || !number(argv[4], segments)) return usage();
    // Segments is read as a float, limited to 3..256 and then truncated, so 12.7 gives 12.
    if (!(radius > 0.0f) || !(segments >= 3.0f && segments <= 256.0f)) return usage();
    writer.addSphere(radius, static_cast<int>(segments));
    out = argv[2];
  } else if (kind == "terrain" && argc == 6) {
    float size, cells, amplitude;
    if (!number(argv[3], size) || !number(argv[4], cells) || !number(argv[5], amplitude)) return usage();
    // Cells are truncated and not range checked here; addTerrain raises anything below 1 to 1.
    writer.addTerrain(size, static_cast<int>(cells), amplitude);
    out = argv[2];
  } else if (kind == "obj" && argc == 4) {
    // Here the input path comes before the output, the other way round from the other kinds.
    if (!writer.addObj(argv[2], error)) {
      std::fprintf(stderr, "collisionmesh: %s\n", error.c_str());
      return 1;
    }
    out = argv[3];
  } else {
    return usage();
  }
  // Any kind that fails before this point writes no file.
  if (!writer.write(out, error)) {
    std::fprintf(stderr, "collisionmesh: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
