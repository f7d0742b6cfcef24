#pragma once
// The debug text font (ID3DXFont): ASCII glyphs baked from a TrueType file with
// stb_truetype into one texture, drawn as pre-transformed quads. The face name
// asked for is only a wish; DejaVu Sans Mono is what a Debian machine has.
// stb_truetype trusts every offset in the file, so the tables it will follow for
// these glyphs are walked against the file's size first: a damaged font is
// refused with the reason, never read out of bounds.
#include <string>
#include <vector>

#include "platform/d3d9/Device.h"

class Font : public Unknown {
 public:
  struct Glyph {
    float x0, y0, x1, y1;  // atlas texels
    float xoff, yoff, advance;
  };
  /// The glyphs of ASCII 32..127 baked without a device: a square alpha atlas and their places in it.
  struct Baked {
    int size = 0;
    std::vector<unsigned char> alpha;
    Glyph glyphs[96] = {};
  };
  /// Checks a TrueType file's bytes and bakes them at a pixel height (1..128); false with the
  /// reason, prefixed by name, when the file is not a font or is damaged.
  static bool bake(const std::vector<unsigned char>& ttf, int height, const std::string& name, Baked* out,
                   std::string* error);
  /// Bakes the font at a pixel height from a .ttf file; null with a reason on failure.
  static Font* create(Device* device, int height, const std::string& ttfPath, std::string* error);
  /// Draws text (count -1 = up to the terminator) in the rectangle from its top-left,
  /// honouring line breaks and clipping at the rectangle; returns the text height in pixels.
  INT DrawTextA(void* sprite, const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color);
  /// The pixel height the font was baked at.
  int height() const { return height_; }

 protected:
  ~Font() override;

 private:
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
  };
  Font() = default;
  Device* device_ = nullptr;
  Texture* atlas_ = nullptr;
  int height_ = 0;
  int atlasSize_ = 0;
  Glyph glyphs_[96] = {};
  std::vector<Vertex> vertices_;  // reused between calls
};

/// Default font file used by D3DXCreateFont.
constexpr const char* kDebugFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/// Direct3D extension spelling; only the height is honoured (the face comes from kDebugFontPath).
HRESULT D3DXCreateFontA(Device* device, INT height, UINT width, UINT weight, UINT mips, BOOL italic, DWORD charset,
                        DWORD precision, DWORD quality, DWORD pitchAndFamily, const char* face, Font** out);
typedef Font ID3DXFont;
typedef Font* LPD3DXFONT;
