/*
 * Backs Direct3D 2D and cube textures with one immutable-storage GL texture each, and creates
 * per-face, per-level Surface objects that point back at it. The constructor checks size, format
 * and usage, and any refusal leaves gl_ at 0, which valid() reports to the creating subclass.
 * Textures that are loaded or locked get storage at once. Render and depth targets get it lazily
 * through glName(), which calls makeStorage() and then applies any whole-face fills that
 * deferFill() recorded earlier. Locking copies a level into a per-level shadow vector and
 * unlocking uploads the locked rectangle from it, so each lock must be paired with one unlock.
 */
#include "platform/d3d9/BaseTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/FormatInfo.h"
#include "platform/d3d9/Surface.h"

namespace {
// Counts GL textures deleted by destructors. It only grows, so a reader compares it against a
// value it saw earlier to learn whether any name may have been freed.
std::atomic<uint64_t> g_deletions{0};
// Sum of byteSize() over the textures whose storage was counted; added when storage is made and
// subtracted in the destructor only when stored_ is set.
std::atomic<uint64_t> g_storageBytes{0};
// Textures holding a GL name: counted once the name exists and any storage made by the constructor
// succeeded, and decremented only when gl_ is nonzero at destruction.
std::atomic<uint64_t> g_live{0};

// Mip count of a complete chain: one plus the number of halvings of the larger side down to 1. For
// 640x480 the sides go 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which gives 10; a 1x1 texture gives
// 1.
UINT fullChain(UINT w, UINT h) {
  UINT n = 1;
  for (UINT m = std::max(w, h); m > 1; m >>= 1) ++n;
  return n;
}
}  // namespace

// Every early return leaves gl_ at 0, so the creator sees !valid() and releases the object;
// levels_ may already have been adjusted by then.
BaseTexture::BaseTexture(D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format)
    : type_(type), width_(width), height_(height), levels_(levels), faces_(type == D3DRTYPE_CUBETEXTURE ? 6 : 1),
      usage_(usage), format_(format) {
  // An unsupported format gives null, which stops construction before any GL call; info_ stays
  // null only on this path.
  info_ = FormatInfo::find(format);
  // Each side is limited to 1..16384, the same bound the DDS reader applies.
  if (!info_ || width == 0 || height == 0 || width > 16384 || height > 16384) return;
  // A depth format only makes sense as a depth-stencil surface and vice versa.
  if (info_->depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) return;
  // Block-compressed formats cannot be render or depth targets.
  if (info_->blockBytes && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) return;
  const UINT maxLevels = fullChain(width, height);
  // A levels value of 0, or one larger than the full chain, both mean the full chain: 256x64 with
  // levels 20 gets 9.
  if (levels_ == 0 || levels_ > maxLevels) levels_ = maxLevels;
  // Reads the levels argument, not levels_: a target asked for with 0 levels gets one level, while
  // an explicit count for a target is kept.
  if (isRenderable() && levels == 0) levels_ = 1;
  target_ = type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  // Drains errors left by earlier calls, so the glGetError check after the storage call reports
  // only this allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  glCreateTextures(target_, 1, &gl_);
  // A failed creation leaves the object invalid before anything has been counted.
  if (gl_ == 0) return;
  if (!isRenderable()) {
    // Loaded and locked textures are written at once: their storage is made here.
    glTextureStorage2D(gl_, levels_, info_->glInternal, width, height);
    // On failure the name is deleted and zeroed here, so the destructor neither deletes it again
    // nor touches the counters.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &gl_);
      gl_ = 0;
      return;
    }
    stored_ = true;
    g_storageBytes.fetch_add(byteSize(), std::memory_order_relaxed);
  }
  g_live.fetch_add(1, std::memory_order_relaxed);
  // Limits the sampled levels to the ones made, counted from 0.
  glTextureParameteri(gl_, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
  static const GLenum kSwizzle[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                     GL_TEXTURE_SWIZZLE_A};
  // A zero entry in the format's swizzle keeps GL's default for that channel; only nonzero entries
  // are set.
  for (int c = 0; c < 4; ++c)
    if (info_->swizzle[c]) glTextureParameteri(gl_, kSwizzle[c], info_->swizzle[c]);
  // Shadows and surfaces share the face-major index face * levels_ + level that store() and
  // surfaceAt() use; in a cube with 3 levels, face 2 level 1 is index 7.
  stores_.resize(size_t(faces_) * levels_);
  surfaces_.resize(size_t(faces_) * levels_);
  for (UINT f = 0; f < faces_; ++f)
    for (UINT l = 0; l < levels_; ++l) surfaces_[f * levels_ + l] = new Surface(this, f, l);
}

// Relaxed loads give a recent value with no ordering against other memory.
uint64_t BaseTexture::deletionCount() { return g_deletions.load(std::memory_order_relaxed); }
uint64_t BaseTexture::storageBytes() { return g_storageBytes.load(std::memory_order_relaxed); }
uint64_t BaseTexture::liveCount() { return g_live.load(std::memory_order_relaxed); }

BaseTexture::~BaseTexture() {
  // Surfaces go first; after a failed construction the vector is simply empty.
  for (Surface* s : surfaces_) delete s;
  if (gl_) {
    glDeleteTextures(1, &gl_);
    g_deletions.fetch_add(1, std::memory_order_relaxed);
    g_live.fetch_sub(1, std::memory_order_relaxed);
    // byteSize() recomputes the value that was added, since levels_, the sizes and the format do
    // not change after construction.
    if (stored_) g_storageBytes.fetch_sub(byteSize(), std::memory_order_relaxed);
  }
}

uint64_t BaseTexture::byteSize() const {
  uint64_t bytes = 0;
  // Each level's byte size comes from the format, which accounts for blocks. Levels of 4x4, 2x2
  // and 1x1 are summed once and the total is multiplied by 6 for a cube.
  for (UINT l = 0; l < levels_; ++l) bytes += info_->levelSize(int(levelWidth(l)), int(levelHeight(l)));
  return bytes * faces_;
}

// Const so that glName() can call it from const code. stored_ is set before the attempt, so an
// allocation that fails is not tried again by later glName() calls.
void BaseTexture::makeStorage() const {
  if (stored_ || gl_ == 0) return;
  stored_ = true;
  while (glGetError() != GL_NO_ERROR) {
  }
  // Only ever reached for render and depth targets, because other textures got their storage in
  // the constructor.
  glTextureStorage2D(gl_, levels_, info_->glInternal, width_, height_);
  // Out of memory leaves a texture without storage: drawing into it or sampling it does
  // nothing, as with a target whose creation failed.
  if (glGetError() != GL_NO_ERROR) return;
  // Each remembered face is cleared at level 0 with its colour, using the face as the layer
  // offset; a 2D texture has only entry 0, so its offset is 0.
  g_storageBytes.fetch_add(byteSize(), std::memory_order_relaxed);
  // The texture is new and nothing has drawn with it, so this fill waits for no queued work.
  for (UINT f = 0; f < pendingFills_.size(); ++f)
    if (pendingFills_[f].set)
      glClearTexSubImage(gl_, 0, 0, 0, GLint(f), GLsizei(width_), GLsizei(height_), 1, GL_RGBA, GL_FLOAT,
                         pendingFills_[f].rgba);
  // The fills are spent; shrink_to_fit also frees the vector's memory, which stays unused from
  // here on.
  pendingFills_.clear();
  pendingFills_.shrink_to_fit();
}

bool BaseTexture::deferFill(UINT face, const float rgba[4]) {
  // Refused once storage exists, in which case the caller fills through GL, and for a face out of
  // range. A later fill of the same face replaces the earlier colour.
  if (stored_ || face >= faces_) return false;
  // Sized to one entry per face on first use.
  if (pendingFills_.size() != faces_) pendingFills_.resize(faces_);
  pendingFills_[face].set = true;
  std::memcpy(pendingFills_[face].rgba, rgba, sizeof pendingFills_[face].rgba);
  return true;
}

// Halves once per level and never goes below 1: a width of 100 is 12 at level 3 and 1 at level 7.
UINT BaseTexture::levelWidth(UINT level) const { return std::max(1u, width_ >> level); }
UINT BaseTexture::levelHeight(UINT level) const { return std::max(1u, height_ >> level); }

Surface* BaseTexture::surfaceAt(UINT face, UINT level) const {
  if (face >= faces_ || level >= levels_) return nullptr;
  // No reference is added here; callers that hand the surface out add one themselves.
  return surfaces_[face * levels_ + level];
}

void BaseTexture::GenerateMipSubLevels() {
  // Skipped for invalid textures, single-level chains and compressed formats; glName() first makes
  // any storage that was deferred.
  if (gl_ && levels_ > 1 && !info_->blockBytes) glGenerateTextureMipmap(glName());
}

// Only one lock per face and level at a time. The shadow always spans the whole level, and the
// returned pointer is offset to the rectangle's start, so the caller writes rows using the level's
// full pitch.
HRESULT BaseTexture::lockLevel(UINT face, UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  if (!out || face >= faces_ || level >= levels_) return D3DERR_INVALIDCALL;
  LevelStore& s = store(face, level);
  if (s.locked) return D3DERR_INVALIDCALL;
  const int w = int(levelWidth(level)), h = int(levelHeight(level));
  // A null rect locks the whole level.
  RECT r = rect ? *rect : RECT{0, 0, w, h};
  // The rect is half-open, must be non-empty and must lie inside the level.
  if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  // A compressed lock must start on a 4x4 block boundary.
  if (info_->blockBytes && ((r.left | r.top) & 3)) return D3DERR_INVALIDCALL;
  const size_t bytes = info_->levelSize(w, h);
  // Dynamic textures are only ever written through locks, so their memory copy is
  // always current; anything else may have been drawn into or uploaded and is read back.
  const bool readBack = !(usage_ & D3DUSAGE_DYNAMIC) && !(flags & D3DLOCK_DISCARD);
  // The shadow is kept between locks and is only reallocated and zeroed when its size differs from
  // the level's size, which happens on the first lock.
  if (s.shadow.size() != bytes) s.shadow.assign(bytes, 0);
  const int pitch = info_->rowPitch(w);
  // Offsets into the shadow: for compressed formats a row is a row of 4-pixel blocks and a column
  // step is a whole block. A DXT rect at (8,12) with 8-byte blocks starts at block row 3, byte 16.
  const int rowOff = info_->blockBytes ? r.top / 4 : r.top;
  const int colOff = info_->blockBytes ? (r.left / 4) * info_->blockBytes : r.left * info_->bytesPerPixel;
  if (readBack) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Cube faces are addressed as layers of the GL cube map.
    const GLint zoff = type_ == D3DRTYPE_CUBETEXTURE ? GLint(face) : 0;
    if (info_->blockBytes) {
      // Compressed levels are read back whole, whatever the rect.
      glGetCompressedTextureSubImage(glName(), level, 0, 0, zoff, w, h, 1, GLsizei(bytes), s.shadow.data());
    } else {
      // Only the rectangle asked for: a one-pixel look at a big target must not wait for
      // (and copy) the whole level. The rest of the copy is never handed out by this lock.
      const size_t at = size_t(rowOff) * size_t(pitch) + size_t(colOff);
      // A row length given in pixels makes GL place each read row at the shadow's pitch, so the
      // rectangle lands where pBits will point.
      glPixelStorei(GL_PACK_ROW_LENGTH, pitch / info_->bytesPerPixel);
      // The buffer size passed is what remains after the offset, so GL checks that the write stays
      // inside the shadow.
      glGetTextureSubImage(glName(), level, r.left, r.top, zoff, r.right - r.left, r.bottom - r.top, 1, info_->glFormat,
                           info_->glType, GLsizei(bytes - at), s.shadow.data() + at);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
  }
  s.locked = true;
  s.rect = r;
  out->Pitch = pitch;
  // Uses the same row and column offsets as the read-back, so both address the same bytes.
  out->pBits = s.shadow.data() + size_t(rowOff) * pitch + colOff;
  return D3D_OK;
}

// Uploads from the shadow using the rect recorded at lock time. locked is cleared before any GL
// work, so an unlock always ends the lock, even when nothing is uploaded.
HRESULT BaseTexture::unlockLevel(UINT face, UINT level) {
  if (face >= faces_ || level >= levels_) return D3DERR_INVALIDCALL;
  LevelStore& s = store(face, level);
  if (!s.locked) return D3DERR_INVALIDCALL;
  s.locked = false;
  const int w = int(levelWidth(level));
  const int pitch = info_->rowPitch(w);
  const RECT& r = s.rect;
  const GLint zoff = type_ == D3DRTYPE_CUBETEXTURE ? GLint(face) : 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (info_->blockBytes) {
    // Compressed uploads go whole-level: partial block rectangles at the level's
    // edge are easy to get wrong and locks of compressed data are rare.
    const int h = int(levelHeight(level));
    // Compressed data is always tightly packed, so any row length left set must not apply.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (type_ == D3DRTYPE_CUBETEXTURE)
      glCompressedTextureSubImage3D(glName(), level, 0, 0, zoff, w, h, 1, info_->glInternal, GLsizei(s.shadow.size()),
                                    s.shadow.data());
    else
      glCompressedTextureSubImage2D(glName(), level, 0, 0, w, h, info_->glInternal, GLsizei(s.shadow.size()),
                                    s.shadow.data());
    return D3D_OK;
  }
  if (info_->depth) return D3D_OK;  // depth surfaces are read-only to the CPU
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / info_->bytesPerPixel);
  // src points at the rectangle's first pixel, and the row length steps GL through the shadow at
  // its pitch. Rect (2,1) on a 64-pixel level of 4 bytes per pixel starts at byte 1*256 + 8 = 264.
  const uint8_t* src = s.shadow.data() + size_t(r.top) * pitch + size_t(r.left) * info_->bytesPerPixel;
  if (type_ == D3DRTYPE_CUBETEXTURE)
    glTextureSubImage3D(glName(), level, r.left, r.top, zoff, r.right - r.left, r.bottom - r.top, 1, info_->glFormat,
                        info_->glType, src);
  else
    glTextureSubImage2D(glName(), level, r.left, r.top, r.right - r.left, r.bottom - r.top, info_->glFormat,
                        info_->glType, src);
  // Reset to 0 so later uploads read tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return D3D_OK;
}

HRESULT BaseTexture::uploadLevel(UINT face, UINT level, const void* data, size_t bytes) {
  // Depth formats are refused. The data must hold at least one full level; any bytes past it are
  // ignored.
  if (!gl_ || face >= faces_ || level >= levels_ || info_->depth) return D3DERR_INVALIDCALL;
  const int w = int(levelWidth(level)), h = int(levelHeight(level));
  if (bytes < info_->levelSize(w, h)) return D3DERR_INVALIDCALL;
  const GLint zoff = type_ == D3DRTYPE_CUBETEXTURE ? GLint(face) : 0;
  // Rows are read byte-aligned and tightly packed, which matches levelSize().
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (info_->blockBytes) {
    const GLsizei n = GLsizei(info_->levelSize(w, h));
    if (type_ == D3DRTYPE_CUBETEXTURE)
      glCompressedTextureSubImage3D(glName(), level, 0, 0, zoff, w, h, 1, info_->glInternal, n, data);
    else
      glCompressedTextureSubImage2D(glName(), level, 0, 0, w, h, info_->glInternal, n, data);
  } else if (type_ == D3DRTYPE_CUBETEXTURE) {
    glTextureSubImage3D(glName(), level, 0, 0, zoff, w, h, 1, info_->glFormat, info_->glType, data);
  } else {
    glTextureSubImage2D(glName(), level, 0, 0, w, h, info_->glFormat, info_->glType, data);
  }
  return D3D_OK;
}
