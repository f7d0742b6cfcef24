/*
 * Parses Wavefront OBJ text line by line into a MeshBuilder. v, vn and vt records fill three
 * lists, each f corner is resolved against those lists and shared through its (position, uv,
 * normal) triple, and each polygon is fanned into triangles. read only loads the file's bytes and
 * passes them to parse. Normals are recomputed when any corner lacks one, tangents are always
 * recomputed, and out is replaced only on success.
 */
#include "tools/meshwriter/ObjReader.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Resolves a 1-based (or negative, counted from the end) OBJ index; -1 when out of range.
long resolve(long index, size_t count) {
  // With count 5: 1 gives 0, 5 gives 4, -1 gives 4, -5 gives 0, while 0 and 6 give -1.
  if (index > 0 && static_cast<size_t>(index) <= count) return index - 1;
  if (index < 0 && static_cast<size_t>(-index) <= count) return static_cast<long>(count) + index;
  return -1;
}

bool parseNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  // Text with trailing characters, such as "3x", is rejected because end then points at the 'x'.
  return *end == '\0';
}

}  // namespace

bool ObjReader::read(const std::string& path, MeshBuilder& out, std::string& error) {
  // Binary mode keeps any '\r' line endings, which the loop strips one by one.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "obj " + path + ": cannot be opened for reading";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, out, error);
}

bool ObjReader::parse(const std::string& text, const std::string& name, MeshBuilder& out, std::string& error) {
  std::vector<std::array<float, 3>> positions, normals;
  std::vector<std::array<float, 2>> uvs;
  std::map<std::array<long, 3>, uint32_t> corners;  // (v, vt, vn) -> vertex number
  MeshBuilder builder;
  // This becomes false as soon as one new corner has no normal index; the normals are then
  // recomputed for the whole mesh, including those that came from the file.
  bool anyNormal = true;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = "obj " + name + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    // Blank lines and '#' comment lines are skipped.
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "v" || key == "vn") {
      std::array<float, 3> p;
      if (!(words >> p[0] >> p[1] >> p[2])) return fail("needs three numbers");
      // Negating z mirrors positions and normals alike, so the normals stay consistent with the
      // mirrored faces.
      p[2] = -p[2];  // right-handed to left-handed
      (key == "v" ? positions : normals).push_back(p);
    } else if (key == "vt") {
      std::array<float, 2> t;
      if (!(words >> t[0] >> t[1])) return fail("needs two numbers");
      // Flips v so that 0 lies at the top of the image.
      t[1] = 1.0f - t[1];
      uvs.push_back(t);
    } else if (key == "usemtl") {
      builder.beginGroup();
    } else if (key == "f") {
      std::vector<uint32_t> face;
      std::string corner;
      while (words >> corner) {
        std::array<long, 3> ids = {0, 0, 0};
        // Absent parts stay -1, so "1", "1/2" and "1//3" form distinct keys and therefore distinct
        // vertices.
        std::array<long, 3> resolved = {-1, -1, -1};
        std::istringstream parts(corner);
        std::string part;
        for (int k = 0; k < 3 && std::getline(parts, part, '/'); ++k) {
          // An empty middle or last part, as in "1//3", just leaves that attribute absent; an
          // empty first part fails parseNumber below.
          if (part.empty() && k > 0) continue;
          if (!parseNumber(part, ids[k])) return fail("bad face corner \"" + corner + "\"");
          const size_t count = k == 0 ? positions.size() : (k == 1 ? uvs.size() : normals.size());
          resolved[k] = resolve(ids[k], count);
          if (resolved[k] < 0) return fail("face index " + std::to_string(ids[k]) + " is out of range");
        }
        if (resolved[0] < 0) return fail("face corner without a position");
        auto found = corners.find(resolved);
        if (found == corners.end()) {
          MeshBuilder::Vertex v;
          for (int i = 0; i < 3; ++i) v.pos[i] = positions[resolved[0]][i];
          if (resolved[1] >= 0) {
            for (int i = 0; i < 2; ++i) v.uv0[i] = v.uv1[i] = uvs[resolved[1]][i];
          }
          if (resolved[2] >= 0) {
            for (int i = 0; i < 3; ++i) v.normal[i] = normals[resolved[2]][i];
          } else {
            anyNormal = false;
          }
          // Only the first use of a triple creates a vertex; later corners with the same triple
          // reuse its number.
          found = corners.emplace(resolved, builder.addVertex(v)).first;
        }
        face.push_back(found->second);
      }
      if (face.size() < 3) return fail("a face needs at least three corners");
      // OBJ fronts are counter-clockwise in a right-handed space; seen in the
      // mirrored (left-handed) space the same order is still counter-clockwise.
      for (size_t i = 1; i + 1 < face.size(); ++i) builder.addTriangle(face[0], face[i], face[i + 1]);
    }
    // Other statements (o, g, s, mtllib, ...) carry nothing a .mesh can hold.
  }
  if (builder.getTriangleCount() == 0) {
    error = "obj " + name + ": has no faces";
    return false;
  }
  if (!anyNormal) builder.computeNormals();
  builder.computeTangents();
  // The builder is moved into out only after every check has passed.
  out = std::move(builder);
  return true;
}
