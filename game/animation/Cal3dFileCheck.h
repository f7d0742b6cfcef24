#pragma once
// A bounded pre-read of Cal3D's binary files (.csf skeletons, .caf animations,
// .cmf meshes). Cal3D trusts every count and length in them: a huge count
// loads for ever, a string without its end reads past its buffer, a bone id
// out of range crashes later. Our wrappers walk each file here first, against
// its size and the skeleton it is meant for, and hand Cal3D only files whose
// every read stays inside the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Cal3dFileCheck {
 public:
  /// Largest Cal3D file read (a character's mesh is a few MB).
  static constexpr size_t kMaxFileBytes = 64u << 20;

  /// Why a .csf cannot be handed to Cal3D; empty when it can.
  static std::string checkSkeleton(const uint8_t* data, size_t size);
  /// Why a .caf cannot be handed to Cal3D for a skeleton of boneCount bones; empty when it can.
  static std::string checkAnimation(const uint8_t* data, size_t size, int boneCount);
  /// Why a .cmf cannot be handed to Cal3D; bone ids are checked against boneCount
  /// (when it is 0 or more). Empty when it can.
  static std::string checkMesh(const uint8_t* data, size_t size, int boneCount);

  /// Reads a whole file (up to kMaxFileBytes); false with the reason when it cannot.
  static bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string* why);
};
