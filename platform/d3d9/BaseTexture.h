#pragma once
// Common part of 2D and cube textures: one immutable GL texture with a Direct3D
// format, a mip chain, and memory copies of the levels while they are locked.
// A render target's or depth surface's GL storage is made on its first use (drawn
// into, read, sampled or locked), not at creation: the driver zero-fills every new
// texture, and a target a level never draws into then costs neither the fill nor
// its memory. A colour fill before that use is remembered and applied with it.
#include <cstdint>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Unknown.h"

class Surface;
struct FormatInfo;

class BaseTexture : public Unknown {
 public:
  /// D3DRTYPE_TEXTURE or D3DRTYPE_CUBETEXTURE.
  D3DRESOURCETYPE GetType() const { return type_; }
  /// Number of mip levels.
  DWORD GetLevelCount() const { return levels_; }
  /// Regenerates levels 1.. from level 0.
  void GenerateMipSubLevels();
  /// The Direct3D format.
  D3DFORMAT getFormat() const { return format_; }
  /// The usage flags given at creation.
  DWORD getUsage() const { return usage_; }
  /// Width of a level in pixels.
  UINT levelWidth(UINT level) const;
  /// Height of a level in pixels.
  UINT levelHeight(UINT level) const;
  /// The GL texture name, its storage made first when it has none yet.
  unsigned glName() const {
    if (!stored_) makeStorage();
    return gl_;
  }
  /// Whether the GL storage exists.
  bool hasStorage() const { return stored_; }
  /// Remembers a fill of a whole face of level 0 with an RGBA colour while the texture has no
  /// storage, to be applied when the storage is made; false (nothing remembered) once it has.
  bool deferFill(UINT face, const float rgba[4]);
  /// Bytes of GL storage the process's textures hold now.
  static uint64_t storageBytes();
  /// How many textures exist now (with or without storage).
  static uint64_t liveCount();
  /// How many GL textures this process has deleted; a device that remembers which texture each
  /// unit holds knows by it that a name it remembers may be gone (and given to a new texture).
  static uint64_t deletionCount();
  /// GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
  unsigned glTarget() const { return target_; }
  /// Format description (never null for a created texture).
  const FormatInfo& formatInfo() const { return *info_; }
  /// The surface of a face and level, without a new reference; null when out of range.
  Surface* surfaceAt(UINT face, UINT level) const;
  /// Locks a face and level for CPU access.
  HRESULT lockLevel(UINT face, UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  /// Uploads what was written while locked.
  HRESULT unlockLevel(UINT face, UINT level);
  /// Replaces a whole face and level from tightly packed memory in the texture's format.
  HRESULT uploadLevel(UINT face, UINT level, const void* data, size_t bytes);
  /// Whether this texture was made by creating it (false) or is a device-internal surface holder.
  bool isRenderable() const { return (usage_ & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }

 protected:
  /// Creates the GL storage; check valid() afterwards.
  BaseTexture(D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format);
  ~BaseTexture() override;
  bool valid() const { return gl_ != 0; }

 private:
  struct LevelStore {
    std::vector<uint8_t> shadow;
    bool locked = false;
    RECT rect{};
  };
  LevelStore& store(UINT face, UINT level) { return stores_[face * levels_ + level]; }
  /// Bytes of all levels and faces.
  uint64_t byteSize() const;
  /// Makes the GL storage and applies the fills remembered before it.
  void makeStorage() const;

  struct PendingFill {
    bool set = false;
    float rgba[4] = {};
  };

  D3DRESOURCETYPE type_;
  UINT width_, height_, levels_, faces_;
  DWORD usage_;
  D3DFORMAT format_;
  const FormatInfo* info_ = nullptr;
  unsigned gl_ = 0;
  unsigned target_ = 0;
  mutable bool stored_ = false;
  mutable std::vector<PendingFill> pendingFills_;  // one per face, while there is no storage
  std::vector<LevelStore> stores_;
  std::vector<Surface*> surfaces_;

  friend class Device;
};
