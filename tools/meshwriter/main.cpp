// meshwriter: writes engine .mesh files from procedural shapes or OBJ files.
//   meshwriter box <out.mesh> [sx sy sz] [--type T]
//   meshwriter plane <out.mesh> [sx sz divisions] [--type T]
//   meshwriter sphere <out.mesh> [radius segments] [--type T]
//   meshwriter terrain <out.mesh> [size divisions height variant] [--type T]
//   meshwriter grass <out.mesh> [width height] [--type T]
//   meshwriter obj <in.obj> <out.mesh> [--type T]
//   meshwriter defaults <folder>    (box, plane, sphere, terrain_patch and grass_tuft of data/mesh/default/)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/CFileDataSaver.h"
#include "game/render/MeshFile.h"
#include "tools/meshwriter/MeshShapes.h"
#include "tools/meshwriter/ObjReader.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: meshwriter box|plane|sphere|terrain|grass <out.mesh> [numbers] [--type T]\n"
               "       meshwriter obj <in.obj> <out.mesh> [--type T]\n"
               "       meshwriter defaults <folder>\n");
  // Exit code 2 marks a command-line mistake, as opposed to 1 for a failed read or write.
  return 2;
}

bool save(const MeshBuilder& builder, uint32_t type, const std::string& path) {
  MeshFile mesh;
  std::string error;
  if (!builder.build(type, mesh, error)) {
    std::fprintf(stderr, "meshwriter: mesh %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  CFileDataSaver saver(path);
  // The saver is closed only when the write succeeded, and a failed close counts as a failed save.
  if (!mesh.write(saver) || !saver.close()) {
    std::fprintf(
        stderr, "meshwriter: %s\n",
        mesh.getError().empty() ? ("mesh " + path + ": cannot be written").c_str() : mesh.getError().c_str());
    return false;
  }
  return true;
}

// The i-th number argument, or fallback when absent.
float number(const std::vector<std::string>& args, size_t i, float fallback) {
  // strtof gives 0 for text that is not a number, and absent trailing numbers fall back one by
  // one: "box out.mesh 2" gives sx = 2 with sy and sz left at 1.
  return i < args.size() ? std::strtof(args[i].c_str(), nullptr) : fallback;
}

bool writeDefaults(const std::string& folder) {
  struct Item {
    const char* name;
    MeshBuilder shape;
    uint32_t type;
  };
  // Every shape is built before any file is written.
  const Item items[] = {
      {"box", MeshShapes::box(1, 1, 1), MeshFile::VERTEX_PNT},
      {"plane", MeshShapes::plane(10, 10, 4), MeshFile::VERTEX_PNTT},
      {"sphere", MeshShapes::sphere(0.5f, 24), MeshFile::VERTEX_PNT_TANGENT},
      {"terrain_patch", MeshShapes::terrain(32, 32, 3, 1), MeshFile::VERTEX_PNT_TANGENT_UV},
      {"grass_tuft", MeshShapes::grass(0.6f, 0.8f), MeshFile::VERTEX_VEGETATION},
  };
  for (const Item& item : items) {
    // Stops at the first file that fails, so the items after it are not written.
    if (!save(item.shape, item.type, folder + "/" + item.name + ".mesh")) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  // -1 means that no --type was given.
  long type = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A --type with no value after it is kept as an ordinary argument.
    if (a == "--type" && i + 1 < argc) {
      // A negative value leaves the type unset, so the default is used; text that is not a number
      // gives 0, which the acceptance check below then judges.
      type = std::strtol(argv[++i], nullptr, 10);
    } else {
      args.push_back(a);
    }
  }
  if (args.size() < 2) return usage();
  const std::string& kind = args[0];
  // defaults writes each item with its own fixed type, so any --type is ignored here.
  if (kind == "defaults") return writeDefaults(args[1]) ? 0 : 1;

  MeshBuilder builder;
  std::string out = args[1];
  uint32_t defaultType = MeshFile::VERTEX_PNT;
  if (kind == "box") {
    builder = MeshShapes::box(number(args, 2, 1), number(args, 3, 1), number(args, 4, 1));
  } else if (kind == "plane") {
    // The count is truncated, so "4.9" gives 4 divisions.
    builder = MeshShapes::plane(number(args, 2, 10), number(args, 3, 10), static_cast<int>(number(args, 4, 4)));
    defaultType = MeshFile::VERTEX_PNTT;
  } else if (kind == "sphere") {
    builder = MeshShapes::sphere(number(args, 2, 0.5f), static_cast<int>(number(args, 3, 24)));
    defaultType = MeshFile::VERTEX_PNT_TANGENT;
  } else if (kind == "terrain") {
    builder = MeshShapes::terrain(number(args, 2, 32), static_cast<int>(number(args, 3, 32)), number(args, 4, 3),
                                  static_cast<unsigned>(number(args, 5, 1)));
    defaultType = MeshFile::VERTEX_PNT_TANGENT_UV;
  } else if (kind == "grass") {
    builder = MeshShapes::grass(number(args, 2, 0.6f), number(args, 3, 0.8f));
    defaultType = MeshFile::VERTEX_VEGETATION;
  } else if (kind == "obj") {
    if (args.size() < 3) return usage();
    std::string error;
    // For obj, args[1] is the input and args[2] the output, which is why the size check above
    // requires three arguments.
    if (!ObjReader::read(args[1], builder, error)) {
      std::fprintf(stderr, "meshwriter: %s\n", error.c_str());
      return 1;
    }
    out = args[2];
  } else {
    return usage();
  }
  // Checking here reports a refused --type with exit code 2 before anything is written.
  if (type >= 0 && !MeshFile::isAcceptedVertexType(static_cast<uint32_t>(type))) {
    std::fprintf(stderr, "meshwriter: vertex type %ld is not one the engine draws\n", type);
    return 2;
  }
  return save(builder, type >= 0 ? static_cast<uint32_t>(type) : defaultType, out) ? 0 : 1;
}
