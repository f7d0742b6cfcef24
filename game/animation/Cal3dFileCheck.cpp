/*
 * Checks Cal3D skeleton, animation and mesh bytes before the Cal3D loader sees them. Each check
 * returns an empty string when the bytes pass, or else the first fault with its byte offset. A
 * Walker reads fields in Cal3D's order with bounds checks, and each count is bounded by the bytes
 * left over a smallest record size before any loop or allocation uses it. The skeleton check walks
 * the hierarchy from its roots, and the other two bound bone indices by a given bone count.
 * readFile loads a whole file within a size limit.
 */
#include "game/animation/Cal3dFileCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Cal3D 0.11 reads file versions 699 to 1100.
constexpr int kEarliestVersion = 699;
constexpr int kLatestVersion = 1100;
// More texture coordinate sets than this is a damaged count (Cal3D makes one array per set).
constexpr int kMaxTextureSets = 16;

// Walks the bytes the way Cal3D's loader reads them, never past the end.
class Walker {
 public:
  Walker(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool readInt(int& v) { return take(&v, 4); }
  // A NaN or infinite float counts as a failed read, so every pose, keyframe and weight read here
  // must be finite.
  bool readFloat(float& v) { return take(&v, 4) && std::isfinite(v); }
  bool skipFloats(int n) {
    for (int i = 0; i < n; ++i) {
      float f;
      if (!readFloat(f)) return false;
    }
    return true;
  }
  // Cal3D allocates the length, reads it and copies up to the first zero byte:
  // the zero must be inside the string.
  bool skipString() {
    int length = 0;
    // A length of 0 or less fails before any byte is taken. A length of 3 with 3 bytes left passes
    // only if one of those bytes is zero.
    if (!readInt(length) || length <= 0 || size_t(length) > left()) return false;
    const bool ended = std::memchr(data_ + pos_, 0, size_t(length)) != nullptr;
    pos_ += size_t(length);
    return ended;
  }
  bool readHeader(const char magic[4], int& version) {
    // Comparing 4 bytes takes in the magic string's terminating zero, and the version is read
    // right after them.
    if (left() < 4 || std::memcmp(data_, magic, 4) != 0) return false;
    pos_ = 4;
    return readInt(version) && version >= kEarliestVersion && version <= kLatestVersion;
  }
  size_t left() const { return size_ - pos_; }
  size_t position() const { return pos_; }

 private:
  bool take(void* out, size_t n) {
    if (left() < n) return false;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The offset is just past the field that failed; for example, a bad bone count gives "bone count 5
// does not fit the file (byte 12)".
std::string at(const Walker& w, const std::string& what) {
  return what + " (byte " + std::to_string(w.position()) + ")";
}

}  // namespace

std::string Cal3dFileCheck::checkSkeleton(const uint8_t* data, size_t size) {
  Walker w(data, size);
  int version = 0;
  if (!w.readHeader("CSF", version)) return "not a Cal3D skeleton of versions 699 to 1100";
  int boneCount = 0;
  // Name (4 + 1 bytes at least), 14 floats, parent, child count.
  constexpr size_t kSmallestBone = 5 + 14 * 4 + 8;
  // Dividing bounds the count without multiplying: 100 bytes left allow 100 / 69 = 1 bone, so a
  // count of 2 fails before any vector is sized.
  if (!w.readInt(boneCount) || boneCount <= 0 || size_t(boneCount) > w.left() / kSmallestBone)
    return at(w, "bone count " + std::to_string(boneCount) + " does not fit the file");
  std::vector<int> parents(static_cast<size_t>(boneCount));
  std::vector<std::vector<int>> children(static_cast<size_t>(boneCount));
  for (int b = 0; b < boneCount; ++b) {
    const std::string bone = "bone " + std::to_string(b);
    if (!w.skipString()) return at(w, bone + ": name length runs past the file or the name has no end");
    if (!w.skipFloats(14)) return at(w, bone + ": pose runs past the end or is not finite");
    int parent = 0, childCount = 0;
    if (!w.readInt(parent) || !w.readInt(childCount)) return at(w, bone + " runs past the end of the file");
    if (parent < -1 || parent >= boneCount)
      return at(w, bone + ": parent " + std::to_string(parent) + " is not a bone of " + std::to_string(boneCount));
    // Each child index takes 4 bytes, so the count cannot exceed a quarter of the bytes left.
    if (childCount < 0 || size_t(childCount) > w.left() / 4)
      return at(w, bone + ": child count " + std::to_string(childCount) + " does not fit the file");
    parents[size_t(b)] = parent;
    for (int c = 0; c < childCount; ++c) {
      int child = 0;
      w.readInt(child);
      if (child < 0 || child >= boneCount || child == b)
        return at(w, bone + ": child " + std::to_string(child) + " is not another bone of " + std::to_string(boneCount));
      children[size_t(b)].push_back(child);
    }
  }
  // Cal3D walks the hierarchy from the roots down the child lists: a loop there
  // would never end, and a child that names another parent poses the wrong bone.
  std::vector<char> seen(static_cast<size_t>(boneCount), 0);
  std::vector<int> stack;
  for (int b = 0; b < boneCount; ++b)
    if (parents[size_t(b)] == -1) stack.push_back(b);
  while (!stack.empty()) {
    const int b = stack.back();
    stack.pop_back();
    // A bone pushed twice, through two parents' child lists, is caught before it is expanded
    // again, so no bone's children are walked twice.
    if (seen[size_t(b)]) return "bone " + std::to_string(b) + " is reached twice from the roots";
    seen[size_t(b)] = 1;
    for (int child : children[size_t(b)]) {
      // With parents 0:-1 and 1:0 and child list 0 -> [1], the walk passes; if bone 1's parent
      // were 2, listing it under 0 fails here.
      if (parents[size_t(child)] != b)
        return "bone " + std::to_string(b) + " lists child " + std::to_string(child) + " whose parent is " +
               std::to_string(parents[size_t(child)]);
      stack.push_back(child);
    }
  }
  return std::string();
}

std::string Cal3dFileCheck::checkAnimation(const uint8_t* data, size_t size, int boneCount) {
  Walker w(data, size);
  int version = 0;
  if (!w.readHeader("CAF", version)) return "not a Cal3D animation of versions 699 to 1100";
  float duration = 0.0f;
  if (!w.readFloat(duration) || duration <= 0.0f) return at(w, "duration is not a positive number");
  int trackCount = 0;
  // A keyframe is a time, a 3-float translation and a 4-float rotation: 32 bytes, which is the 8
  // floats skipped per keyframe below.
  constexpr size_t kKeyframeBytes = 4 + 3 * 4 + 4 * 4;
  // A track is its bone index and keyframe count (8 bytes) plus at least one keyframe, 40 bytes in
  // all.
  constexpr size_t kSmallestTrack = 8 + kKeyframeBytes;
  if (!w.readInt(trackCount) || trackCount <= 0 || size_t(trackCount) > w.left() / kSmallestTrack)
    return at(w, "track count " + std::to_string(trackCount) + " does not fit the file");
  for (int t = 0; t < trackCount; ++t) {
    const std::string track = "track " + std::to_string(t);
    int bone = 0, keyframeCount = 0;
    if (!w.readInt(bone) || bone < 0 || bone >= boneCount)
      return at(w, track + ": bone " + std::to_string(bone) + " is not one of the skeleton's " +
                       std::to_string(boneCount));
    if (!w.readInt(keyframeCount) || keyframeCount <= 0 || size_t(keyframeCount) > w.left() / kKeyframeBytes)
      return at(w, track + ": keyframe count " + std::to_string(keyframeCount) + " does not fit the file");
    // Times, translations and rotations are only checked for being finite; their values are not
    // limited.
    if (!w.skipFloats(keyframeCount * 8)) return at(w, track + ": a keyframe is not finite");
  }
  return std::string();
}

std::string Cal3dFileCheck::checkMesh(const uint8_t* data, size_t size, int boneCount) {
  Walker w(data, size);
  int version = 0;
  if (!w.readHeader("CMF", version)) return "not a Cal3D mesh of versions 699 to 1100";
  int submeshCount = 0;
  constexpr size_t kSubmeshHeader = 6 * 4;
  if (!w.readInt(submeshCount) || submeshCount <= 0 || size_t(submeshCount) > w.left() / kSubmeshHeader)
    return at(w, "submesh count " + std::to_string(submeshCount) + " does not fit the file");
  for (int s = 0; s < submeshCount; ++s) {
    const std::string sub = "submesh " + std::to_string(s);
    int material = 0, vertexCount = 0, faceCount = 0, lodCount = 0, springCount = 0, textureSets = 0;
    // Only the sixth header read is tested. Once one read runs short, the position does not move
    // and every later read fails too, so a short header is still caught.
    w.readInt(material);
    w.readInt(vertexCount);
    w.readInt(faceCount);
    w.readInt(lodCount);
    w.readInt(springCount);
    if (!w.readInt(textureSets)) return at(w, sub + ": header runs past the end of the file");
    if (textureSets < 0 || textureSets > kMaxTextureSets)
      return at(w, sub + ": " + std::to_string(textureSets) + " texture coordinate sets");
    // The smallest vertex is position and normal (24), the collapse fields (8), 8 per texture set,
    // the influence count (4), and a physical weight when there are springs; with 2 sets and
    // springs that is 24 + 8 + 16 + 4 + 4 = 56 bytes.
    const size_t smallestVertex = 6 * 4 + 8 + size_t(textureSets) * 8 + 4 + (springCount > 0 ? 4 : 0);
    if (vertexCount < 0 || size_t(vertexCount) > w.left() / smallestVertex)
      return at(w, sub + ": vertex count " + std::to_string(vertexCount) + " does not fit the file");
    if (faceCount < 0 || size_t(faceCount) > w.left() / 12)
      return at(w, sub + ": face count " + std::to_string(faceCount) + " does not fit the file");
    if (springCount < 0 || size_t(springCount) > w.left() / 16)
      return at(w, sub + ": spring count " + std::to_string(springCount) + " does not fit the file");
    if (lodCount < 0 || lodCount > vertexCount) return at(w, sub + ": level-of-detail count " + std::to_string(lodCount));
    for (int v = 0; v < vertexCount; ++v) {
      const std::string vertex = sub + ", vertex " + std::to_string(v);
      int collapse = 0, faceCollapses = 0, influences = 0;
      if (!w.skipFloats(6)) return at(w, vertex + ": position or normal runs past the end or is not finite");
      w.readInt(collapse);
      if (!w.readInt(faceCollapses)) return at(w, vertex + " runs past the end of the file");
      if (collapse < -1 || collapse >= vertexCount || faceCollapses < 0 || faceCollapses > faceCount)
        return at(w, vertex + ": collapse " + std::to_string(collapse) + " with " + std::to_string(faceCollapses) +
                         " faces is outside the submesh");
      if (!w.skipFloats(textureSets * 2)) return at(w, vertex + ": texture coordinates run past the end");
      if (!w.readInt(influences) || influences < 0 || size_t(influences) > w.left() / 8)
        return at(w, vertex + ": influence count " + std::to_string(influences) + " does not fit the file");
      for (int i = 0; i < influences; ++i) {
        int bone = 0;
        float weight = 0.0f;
        w.readInt(bone);
        if (!w.readFloat(weight)) return at(w, vertex + ": influence weight is not finite");
        // A negative boneCount drops the upper bound, so a mesh can be checked without a skeleton;
        // negative bone indices fail either way.
        if (bone < 0 || (boneCount >= 0 && bone >= boneCount))
          return at(w, vertex + ": bone " + std::to_string(bone) + " is not one of the skeleton's " +
                           std::to_string(boneCount));
      }
      // The physical weight is present only when the submesh has springs, matching smallestVertex.
      if (springCount > 0 && !w.skipFloats(1)) return at(w, vertex + ": physical weight runs past the end");
    }
    // A spring is two vertex indices and two floats, 16 bytes, which is the divisor used to bound
    // springCount.
    for (int p = 0; p < springCount; ++p) {
      int a = 0, b = 0;
      w.readInt(a);
      w.readInt(b);
      if (!w.skipFloats(2)) return at(w, sub + ": spring " + std::to_string(p) + " runs past the end");
      if (a < 0 || a >= vertexCount || b < 0 || b >= vertexCount)
        return at(w, sub + ": spring " + std::to_string(p) + " joins vertices outside the submesh");
    }
    // Each face is three vertex indices, 12 bytes, and all three must fall inside this submesh.
    for (int f = 0; f < faceCount; ++f) {
      int corner[3] = {0, 0, 0};
      w.readInt(corner[0]);
      w.readInt(corner[1]);
      if (!w.readInt(corner[2])) return at(w, sub + ": face " + std::to_string(f) + " runs past the end");
      for (int c : corner)
        if (c < 0 || c >= vertexCount)
          return at(w, sub + ": face " + std::to_string(f) + " names vertex " + std::to_string(c) + " of " +
                           std::to_string(vertexCount));
    }
  }
  return std::string();
}

// why is written on every failure path, so it must point to a string.
bool Cal3dFileCheck::readFile(const std::string& path, std::vector<uint8_t>& out, std::string* why) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "cannot be opened";
    return false;
  }
  // The size comes from seeking to the end. A failed seek or ftell leaves ok false, and the file
  // is reported as unreadable.
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  // Files over kMaxFileBytes are refused before any buffer is allocated.
  if (ok && size_t(size) > kMaxFileBytes) {
    std::fclose(f);
    *why = "is " + std::to_string(size) + " bytes, more than a Cal3D file of the game can be";
    return false;
  }
  if (ok) {
    out.resize(size_t(size));
    // An empty file reads nothing and succeeds with an empty buffer.
    ok = out.empty() || std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  if (!ok) *why = "cannot be read";
  return ok;
}
