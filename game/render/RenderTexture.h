#pragma once
// A texture that can be rendered into and then read by shaders. begin/end save
// and restore the device's render target and depth surface, so targets nest.
// A plain value: owners embed it and release it before re-creating.
#include <cstdint>

#include "platform/d3d9/Device.h"

class RenderTexture {
 public:
  int width = 0;                          ///< pixels; 0 when released
  int height = 0;                         ///< pixels; 0 when released
  D3DFORMAT format = D3DFMT_UNKNOWN;      ///< colour format
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN; ///< depth format; 0 = no depth target
  DWORD usage = D3DUSAGE_RENDERTARGET;    ///< creation usage
  int targetIndex = 0;                    ///< render-target index of the last beginAt
  Texture* texture = nullptr;             ///< colour texture, one level (owned)
  Surface* surface = nullptr;             ///< level 0 of texture (owned)
  Texture* depthTexture = nullptr;        ///< depth texture when depthFormat is set (owned)
  Surface* depthSurface = nullptr;        ///< level 0 of depthTexture (owned)
  Surface* savedTarget = nullptr;         ///< target replaced by beginAt, held until end
  Surface* savedDepth = nullptr;          ///< depth surface replaced by beginAt, held until end

  /// createWithUsage with the render-target usage.
  bool create(int w, int h, D3DFORMAT fmt, D3DFORMAT depthFmt);
  /// Creates the colour (and depth) texture; stops at the first failure, keeping what was made.
  bool createWithUsage(int w, int h, D3DFORMAT fmt, D3DFORMAT depthFmt, DWORD usage);
  /// Releases the textures and surfaces; width and height become 0.
  void release();
  /// Binds the surface as render target index (and the depth surface when there is one).
  void beginAt(int index);
  /// beginAt(0).
  void begin();
  /// Restores what beginAt replaced (unbinds the index when nothing was bound there).
  void end();
  /// Fills the surface with 0.
  void clear();
  /// Fills the surface with an ARGB colour.
  void clearToColor(D3DCOLOR argb);
  /// The colour texture, for shader parameters.
  Texture* getTexture() const { return texture; }
  /// Copies 32-bit pixels (pitch in 32-bit words) into level 0, clamped to the stored size;
  /// creates a dynamic A8R8G8B8 texture of width x height on first use.
  bool upload(const uint32_t* pixels, int sourcePitch, int w, int h);
};
