#include "platform/d3d9/Font.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {
constexpr int kFirst = 32, kCount = 96;
constexpr size_t kMaxVertices = 6 * 4096;
}  // namespace

Font* Font::create(Device* device, int height, const std::string& ttfPath, std::string* error) {
  std::ifstream f(ttfPath, std::ios::binary);
  if (!f) {
    if (error) *error = ttfPath + ": cannot open the font file";
    return nullptr;
  }
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (height <= 0) height = 16;
  height = std::min(height, 128);
  int size = 128;
  std::vector<unsigned char> alpha;
  stbtt_bakedchar baked[kCount];
  // Grow the atlas until every glyph fits.
  for (;; size *= 2) {
    if (size > 2048) {
      if (error) *error = ttfPath + ": glyphs do not fit in a 2048 atlas";
      return nullptr;
    }
    alpha.assign(size_t(size) * size_t(size), 0);
    const int r = stbtt_BakeFontBitmap(ttf.data(), 0, float(height), alpha.data(), size, size, kFirst, kCount, baked);
    if (r == 0) {
      if (error) *error = ttfPath + ": not a usable TrueType font";
      return nullptr;
    }
    if (r > 0) break;
  }
  Font* font = new Font;
  font->device_ = device;
  font->height_ = height;
  font->atlasSize_ = size;
  font->atlas_ = Texture::create(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8);
  if (!font->atlas_) {
    font->Release();
    if (error) *error = "cannot create the font texture";
    return nullptr;
  }
  std::vector<uint32_t> argb(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) argb[i] = (uint32_t(alpha[i]) << 24) | 0xFFFFFFu;
  font->atlas_->uploadLevel(0, 0, argb.data(), argb.size() * 4);
  for (int i = 0; i < kCount; ++i)
    font->glyphs_[i] = {float(baked[i].x0), float(baked[i].y0), float(baked[i].x1), float(baked[i].y1),
                        baked[i].xoff,       baked[i].yoff,       baked[i].xadvance};
  font->vertices_.reserve(kMaxVertices);
  return font;
}

Font::~Font() {
  if (atlas_) atlas_->Release();
}

INT Font::DrawTextA(void*, const char* text, INT count, RECT* rect, DWORD, D3DCOLOR color) {
  if (!text || !rect) return 0;
  const size_t n = count < 0 ? std::strlen(text) : size_t(count);
  vertices_.clear();
  const float ascent = float(height_) * 0.8f;
  float x = float(rect->left), y = float(rect->top) + ascent;
  const float inv = 1.0f / float(atlasSize_);
  int lines = 1;
  for (size_t i = 0; i < n && vertices_.size() + 6 <= kMaxVertices; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      x = float(rect->left);
      y += float(height_);
      ++lines;
      continue;
    }
    if (y - ascent >= float(rect->bottom)) break;
    const Glyph& g = glyphs_[(c >= kFirst && c < kFirst + kCount) ? c - kFirst : '?' - kFirst];
    const float x0 = x + g.xoff, y0 = y + g.yoff;
    const float x1 = x0 + (g.x1 - g.x0), y1 = y0 + (g.y1 - g.y0);
    x += g.advance;
    if (x1 > float(rect->right) || c == ' ') continue;
    // Pixel edges sit half a texel off Direct3D's integer pixel centres.
    const Vertex a = {x0 - 0.5f, y0 - 0.5f, 0, 1, color, g.x0 * inv, g.y0 * inv};
    const Vertex b = {x1 - 0.5f, y0 - 0.5f, 0, 1, color, g.x1 * inv, g.y0 * inv};
    const Vertex cc = {x0 - 0.5f, y1 - 0.5f, 0, 1, color, g.x0 * inv, g.y1 * inv};
    const Vertex d = {x1 - 0.5f, y1 - 0.5f, 0, 1, color, g.x1 * inv, g.y1 * inv};
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(cc);
    vertices_.push_back(cc);
    vertices_.push_back(b);
    vertices_.push_back(d);
  }
  if (!vertices_.empty()) {
    // Draw with our own states and hand the device back as we found it.
    static const DWORD kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZENABLE,
                                    D3DRS_CULLMODE, D3DRS_ALPHATESTENABLE, D3DRS_FILLMODE};
    static const DWORD kValues[] = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DCULL_NONE, FALSE,
                                    D3DFILL_SOLID};
    DWORD saved[7];
    for (int i = 0; i < 7; ++i) {
      device_->GetRenderState(kStates[i], &saved[i]);
      device_->SetRenderState(kStates[i], kValues[i]);
    }
    DWORD minF, magF, mipF, fvf;
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &minF);
    device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &magF);
    device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &mipF);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    BaseTexture* tex = nullptr;
    device_->GetTexture(0, &tex);
    VertexDeclaration* decl = nullptr;
    device_->GetVertexDeclaration(&decl);
    device_->GetFVF(&fvf);
    const unsigned program = device_->program();
    device_->setProgram(0);
    device_->SetTexture(0, atlas_);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices_.size() / 3), vertices_.data(), sizeof(Vertex));
    if (fvf)
      device_->SetFVF(fvf);
    else
      device_->SetVertexDeclaration(decl);
    if (decl) decl->Release();
    device_->SetTexture(0, tex);
    if (tex) tex->Release();
    device_->setProgram(program);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, minF);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, magF);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, mipF);
    for (int i = 0; i < 7; ++i) device_->SetRenderState(kStates[i], saved[i]);
  }
  return lines * height_;
}

HRESULT D3DXCreateFontA(Device* device, INT height, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD, const char*,
                        Font** out) {
  if (!out || !device) return D3DERR_INVALIDCALL;
  *out = Font::create(device, height, kDebugFontPath, nullptr);
  return *out ? D3D_OK : D3DERR_NOTAVAILABLE;
}
