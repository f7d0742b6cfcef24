/*
 * Checks a TrueType file byte by byte against what stb_truetype will read, bakes the 96 printable
 * ASCII characters into a square coverage atlas, and draws strings with that atlas through Device.
 * Font::create reads the file and calls bake. bake runs FontCheck::tables first, then glyphFor and
 * glyph for each code point, and only then lets stb_truetype parse and rasterize. The glyph table
 * and texture that bake produces are kept in the Font. DrawTextA turns each character into two
 * screen-space triangles, sets its own render and sampler states, texture, FVF and program, draws
 * once, and puts the caller's values back.
 */
#include "platform/d3d9/Font.h"

#include <algorithm>
#include <cmath>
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
// Code points 32 through 127; characters outside that range are drawn as '?'.
constexpr int kFirst = 32, kCount = 96;
// Six vertices per drawn character, so one DrawTextA call draws at most 4096 characters.
constexpr size_t kMaxVertices = 6 * 4096;
// 64 MB; tables() refuses larger files.
constexpr size_t kMaxFontBytes = size_t(64) << 20;
// A glyph built from components may name others, stb_truetype follows them
// recursively and copies every point of every use: these bound what one glyph may cost.
constexpr int kMaxComponentDepth = 8;
// 2^18 = 262144 points, summed over every use of every component of one glyph.
constexpr long kMaxExpandedPoints = long(1) << 18;

// Big-endian reads that are only made after the caller checked the range.
uint16_t u16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
// The same two bytes read as two's complement.
int16_t s16(const unsigned char* p) { return int16_t(u16(p)); }
uint32_t u32(const unsigned char* p) { return (uint32_t(u16(p)) << 16) | u16(p + 2); }

// Byte offset from the start of the file and length, as given in the table directory; offset 0
// means the tag was not found.
struct Table {
  size_t offset = 0, length = 0;
};

struct Bounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // always holds the origin: lines carry a control point of (0, 0)
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Walks what stb_truetype reads of a font for the glyphs baked here: the table
// directory, head, maxp, hhea, hmtx, cmap's encoding records, loca and each
// glyph's outline with the components it names, in the same order and with
// the same arithmetic, so that every byte it will touch is known to be in the file.
// Kerning (kern, GPOS) is never asked for; CFF outlines and collections are refused.
class FontCheck {
 public:
  // Keeps a pointer into the vector, so the vector must outlive the check; each failure writes its
  // reason to *why.
  FontCheck(const std::vector<unsigned char>& f, std::string* why) : d_(f.data()), n_(f.size()), why_(why) {}

  // Must succeed before glyphFor or glyph is called, because those read the table offsets, sub_
  // and format_ set here and in encoding().
  bool tables() {
    if (n_ < 12) return fail("too short for a font");
    if (n_ > kMaxFontBytes) return fail("larger than any font (64 MB)");
    const uint32_t version = u32(d_);
    if (version == 0x4F54544Fu) return fail("CFF outlines (OpenType .otf) are not supported");
    if (version == 0x74746366u) return fail("font collections are not supported");
    if (version != 0x00010000u && version != 0x74727565u) return fail("not a TrueType font (bad signature)");
    // A 12-byte header, then 16 bytes per table; for example 10 tables need bytes 12 through 171.
    const size_t count = u16(d_ + 4);
    if (!has(12, 16 * count)) return fail("the table directory runs past the end of the file");
    // stb_truetype takes the first entry of a tag and treats offset 0 as absent.
    struct Want {
      const char* tag;
      Table* table;
      size_t minLength;
    } wants[] = {{"cmap", &cmap_, 4}, {"loca", &loca_, 0}, {"head", &head_, 54}, {"glyf", &glyf_, 0},
                 {"hhea", &hhea_, 36}, {"hmtx", &hmtx_, 0}, {"maxp", &maxp_, 6}};
    // For each tag the first matching entry wins; with no match the offset stays 0 and the tag is
    // reported missing.
    for (Want& w : wants) {
      for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = d_ + 12 + 16 * i;
        if (std::memcmp(e, w.tag, 4) != 0) continue;
        w.table->offset = u32(e + 8);
        w.table->length = u32(e + 12);
        break;
      }
      if (w.table->offset == 0) {
        if (std::strcmp(w.tag, "glyf") == 0) return fail("no 'glyf' table (CFF outlines are not supported)");
        return fail(std::string("no '") + w.tag + "' table");
      }
      if (!has(w.table->offset, w.table->length))
        return fail(std::string("the '") + w.tag + "' table runs past the end of the file");
      if (w.table->length < w.minLength) return fail(std::string("the '") + w.tag + "' table is too short");
    }
    // indexToLocFormat in head: 0 for halved 16-bit offsets, 1 for 32-bit offsets.
    longLoca_ = u16(d_ + head_.offset + 50);
    if (longLoca_ > 1) return fail("unknown 'loca' format " + std::to_string(longLoca_));
    numGlyphs_ = u16(d_ + maxp_.offset + 4);
    if (numGlyphs_ == 0) return fail("no glyphs");
    // Glyph g spans loca entries g and g+1, so numGlyphs+1 entries are needed; for example 100
    // glyphs in the short format need 202 bytes.
    if (loca_.length / (longLoca_ ? 4 : 2) < numGlyphs_ + 1) return fail("the 'loca' table is too short");
    // Ascent is at offset 4 and descent at 6; stb_truetype's pixel-height scale divides by their
    // difference.
    if (int(s16(d_ + hhea_.offset + 4)) - int(s16(d_ + hhea_.offset + 6)) <= 0)
      return fail("the font's ascent does not lie above its descent");
    // hmtx holds 4 bytes per long metric plus 2 per remaining glyph; for example 100 glyphs with
    // 90 long metrics need 380 bytes.
    const size_t longMetrics = u16(d_ + hhea_.offset + 34);
    if (longMetrics == 0) return fail("no horizontal metrics");
    if (hmtx_.length < 4 * longMetrics + 2 * (numGlyphs_ > longMetrics ? numGlyphs_ - longMetrics : 0))
      return fail("the 'hmtx' table is too short");
    return encoding();
  }

  /// The glyph for a code point through the chosen character map; 0 (the missing glyph) when absent.
  int glyphFor(uint32_t cp) const {
    // sub_ is the absolute file offset of the chosen subtable; encoding() already proved each
    // format's fixed arrays lie inside cmap.
    const size_t s = sub_;
    const size_t limit = cmap_.offset + cmap_.length;
    auto inMap = [&](size_t at, size_t len) { return at <= limit && len <= limit - at; };
    uint32_t g = 0;
    switch (format_) {
      case 0:
        // Format 0 holds 256 one-byte glyph ids after a 6-byte header.
        if (cp < 256) g = d_[s + 6 + cp];
        break;
      case 6: {
        // Format 6: first code at 6, entry count at 8, 16-bit ids from 10. cp >= first is tested
        // before cp - first, so the subtraction cannot wrap.
        const uint32_t first = u16(d_ + s + 6), count = u16(d_ + s + 8);
        if (cp >= first && cp - first < count) g = u16(d_ + s + 10 + 2 * (cp - first));
        break;
      }
      case 4: {
        // Format 4: segment count doubled at 6, end codes from 14, start codes, deltas and range
        // offsets after. The first segment whose end is at or above cp decides; if cp lies below
        // its start, there is no glyph.
        const size_t segs = u16(d_ + s + 6) / 2;
        for (size_t i = 0; i < segs; ++i) {
          if (u16(d_ + s + 14 + 2 * i) < cp) continue;
          const uint32_t start = u16(d_ + s + 16 + 2 * segs + 2 * i);
          if (cp < start) break;
          const uint16_t delta = u16(d_ + s + 16 + 4 * segs + 2 * i);
          const size_t rangeAt = s + 16 + 6 * segs + 2 * i;
          const uint16_t range = u16(d_ + rangeAt);
          if (range == 0) {
            // The delta is added modulo 65536; for example cp 65 with delta 65507 gives 65572 &
            // 0xFFFF = 36.
            g = (cp + delta) & 0xFFFFu;
          } else {
            // The range offset counts from its own position and can point anywhere, so this is the
            // one read that inMap checks here.
            const size_t at = rangeAt + range + 2 * (cp - start);
            if (inMap(at, 2)) g = u16(d_ + at);
            if (g != 0) g = (g + delta) & 0xFFFFu;
          }
          break;
        }
        break;
      }
      case 12: {
        // Format 12: group count at 12, then 12-byte groups of start code, end code and first
        // glyph.
        const size_t groups = u32(d_ + s + 12);
        for (size_t i = 0; i < groups; ++i) {
          const unsigned char* e = d_ + s + 16 + 12 * i;
          if (cp >= u32(e) && cp <= u32(e + 4)) {
            g = u32(e + 8) + (cp - u32(e));
            break;
          }
        }
        break;
      }
    }
    // Any id at or past numGlyphs, including one from format 12 arithmetic, becomes glyph 0.
    return g < numGlyphs_ ? int(g) : 0;
  }

  /// Checks the outline of a glyph and whatever it is built from.
  bool glyph(int g, const char* what) {
    what_ = what;
    long points = 0;
    Bounds b;
    return outline(g, 0, &points, &b);
  }

 private:
  // Written as len <= n_ - at after at <= n_, so that at + len cannot overflow.
  bool has(size_t at, size_t len) const { return at <= n_ && len <= n_ - at; }
  bool fail(const std::string& why) {
    *why_ = why;
    return false;
  }
  bool glyphFail(const std::string& why) { return fail("the glyph for " + what_ + " " + why); }

  // The same encoding record stb_truetype settles on (the last Unicode one), and its map checked whole.
  bool encoding() {
    const size_t c = cmap_.offset, records = u16(d_ + c + 2);
    if (cmap_.length < 4 + 8 * records) return fail("the 'cmap' table is too short for its encodings");
    uint32_t chosen = 0;
    for (size_t i = 0; i < records; ++i) {
      const unsigned char* r = d_ + c + 4 + 8 * i;
      const uint16_t platformId = u16(r), encodingId = u16(r + 2);
      if ((platformId == 3 && (encodingId == 1 || encodingId == 10)) || platformId == 0) chosen = u32(r + 4);
    }
    if (chosen == 0) return fail("no Unicode character map");
    auto inMap = [&](size_t at, size_t len) {
      return at >= c && at <= c + cmap_.length && len <= c + cmap_.length - at;
    };
    sub_ = c + chosen;
    // chosen is compared with cmap's length before inMap is used, so a huge offset fails instead
    // of wrapping.
    if (chosen > cmap_.length || !inMap(sub_, 4)) return fail("the character map lies outside the 'cmap' table");
    format_ = u16(d_ + sub_);
    bool ok = true;
    switch (format_) {
      case 0:
        // Format 0 needs a 6-byte header plus 256 ids.
        ok = inMap(sub_, 6 + 256);
        break;
      case 6:
        ok = inMap(sub_, 10) && inMap(sub_ + 10, 2 * size_t(u16(d_ + sub_ + 8)));
        break;
      case 4:
        // Format 4 needs 16 header bytes plus four arrays of 2 bytes per segment.
        ok = inMap(sub_, 14) && inMap(sub_, 16 + 8 * size_t(u16(d_ + sub_ + 6) / 2));
        break;
      case 12:
        // The group count is first bounded by cmap's length / 12, so 12 * count cannot overflow in
        // the next test.
        ok = inMap(sub_, 16) && u32(d_ + sub_ + 12) <= cmap_.length / 12 &&
             inMap(sub_ + 16, 12 * size_t(u32(d_ + sub_ + 12)));
        break;
      default:
        return fail("character map format " + std::to_string(format_) + " is not supported");
    }
    if (!ok) return fail("the character map runs past the end of the 'cmap' table");
    return true;
  }

  // Fills b with the bounds of every coordinate stb_truetype will make of glyph g.
  bool outline(int g, int depth, long* points, Bounds* b) {
    // The 10-byte header is required before the contour count is read. A positive count means a
    // simple glyph, a negative one a composite, and 0 draws nothing.
    if (g >= int(numGlyphs_)) return true;  // stb_truetype draws nothing for it
    if (depth > kMaxComponentDepth) return glyphFail("nests its components too deep");
    const unsigned char* loca = d_ + loca_.offset;
    // Short loca stores offsets halved, hence * 2; offsets are relative to the glyf table.
    const size_t start = longLoca_ ? u32(loca + 4 * g) : size_t(u16(loca + 2 * g)) * 2;
    const size_t end = longLoca_ ? u32(loca + 4 * g + 4) : size_t(u16(loca + 2 * g + 2)) * 2;
    if (start == end) return true;
    if (start > end || end > glyf_.length) return glyphFail("lies outside the 'glyf' table");
    if (end - start < 10) return glyphFail("is too short");
    const unsigned char* p = d_ + glyf_.offset + start;
    const size_t len = end - start;
    const int contours = s16(p);
    if (contours > 0) return simple(p, len, size_t(contours), points, b);
    if (contours < 0) return composite(p, len, depth, points, b);
    return true;
  }

  // After the header come the contour end points, the instruction length and instructions, then
  // flags, x deltas and y deltas. End points must rise strictly, and the last end point + 1 is the
  // point count.
  bool simple(const unsigned char* p, size_t len, size_t contours, long* points, Bounds* b) {
    if (len < 12 + 2 * contours) return glyphFail("is too short for its contours");
    for (size_t j = 1; j < contours; ++j)
      if (u16(p + 10 + 2 * j) <= u16(p + 8 + 2 * j)) return glyphFail("has contours out of order");
    size_t at = 12 + 2 * contours + u16(p + 10 + 2 * contours);
    if (at > len) return glyphFail("has instructions past its end");
    const size_t n = size_t(u16(p + 8 + 2 * contours)) + 1;
    *points += long(n);
    if (*points > kMaxExpandedPoints) return glyphFail("is built from too many points");
    // Flags as stb_truetype reads them: a repeat count is read even after the last point.
    std::vector<unsigned char> flags(n);
    unsigned char flag = 0, repeat = 0;
    for (size_t i = 0; i < n; ++i) {
      if (repeat == 0) {
        if (at >= len) return glyphFail("has flags past its end");
        flag = p[at++];
        // Flag bit 3 means the next byte repeats this flag that many more times.
        if (flag & 8) {
          if (at >= len) return glyphFail("has flags past its end");
          repeat = p[at++];
        }
      } else {
        --repeat;
      }
      flags[i] = flag;
    }
    std::vector<int16_t> xs(n), ys(n);
    for (int axis = 0; axis < 2; ++axis) {
      // Short bit set: one unsigned byte, positive when the same bit is set. Otherwise the same
      // bit means unchanged, and a clear bit means a signed 16-bit delta follows.
      const unsigned shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      std::vector<int16_t>& out = axis == 0 ? xs : ys;
      int32_t v = 0;
      for (size_t i = 0; i < n; ++i) {
        if (flags[i] & shortBit) {
          if (at + 1 > len) return glyphFail("has coordinates past its end");
          const int16_t d = p[at++];
          v += (flags[i] & sameBit) ? d : -d;
        } else if (!(flags[i] & sameBit)) {
          if (at + 2 > len) return glyphFail("has coordinates past its end");
          v += s16(p + at);
          at += 2;
        }
        // Stored as 16 bits, as stb_truetype keeps them, so the box describes the truncated values
        // it will use.
        out[i] = int16_t(v);
      }
    }
    // A contour that starts off the curve borrows its next point; a single off-curve point has none.
    size_t first = 0;
    // Walks the contours by their end points; first becomes the start of the next contour.
    for (size_t j = 0; j < contours; ++j) {
      const size_t last = u16(p + 10 + 2 * j);
      if (!(flags[first] & 1) && last == first) return glyphFail("has a contour of one off-curve point");
      first = last + 1;
    }
    for (size_t i = 0; i < n; ++i) b->add(xs[i], ys[i]);
    return true;
  }

  // After the 10-byte header, each record holds flags, a glyph index, an offset in bytes or words
  // (bit 0), and an optional scale (bit 3), x/y scales (bit 6) or 2x2 matrix (bit 7). Bit 5 says
  // another record follows.
  bool composite(const unsigned char* p, size_t len, int depth, long* points, Bounds* b) {
    size_t at = 10;
    for (bool more = true; more;) {
      if (at + 4 > len) return glyphFail("has components past its end");
      const uint16_t flags = u16(p + at), component = u16(p + at + 2);
      at += 4;
      if (!(flags & 2)) return glyphFail("places a component by matching points (not supported)");
      float m[6] = {1, 0, 0, 1, 0, 0};
      const size_t argBytes = (flags & 1) ? 4 : 2;
      if (at + argBytes > len) return glyphFail("has components past its end");
      if (flags & 1) {
        m[4] = s16(p + at);
        m[5] = s16(p + at + 2);
      } else {
        m[4] = int8_t(p[at]);
        m[5] = int8_t(p[at + 1]);
      }
      at += argBytes;
      const size_t scales = (flags & 8) ? 1 : (flags & 64) ? 2 : (flags & 128) ? 4 : 0;
      if (at + 2 * scales > len) return glyphFail("has components past its end");
      if (scales == 1) {
        // 2.14 fixed point; for example 0x4000 = 16384 gives 1.0.
        m[0] = m[3] = s16(p + at) / 16384.0f;
      } else if (scales == 2) {
        m[0] = s16(p + at) / 16384.0f;
        m[3] = s16(p + at + 2) / 16384.0f;
      } else if (scales == 4) {
        for (int i = 0; i < 4; ++i) m[i] = s16(p + at + 2 * i) / 16384.0f;
      }
      at += 2 * scales;
      // Each use adds one point, so long chains of empty components still reach the limit.
      ++*points;
      Bounds part;
      if (!outline(component, depth + 1, points, &part)) return false;
      // stb_truetype scales each axis once more by the length of its column, in floats.
      const double sx = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1]);
      const double sy = std::sqrt(double(m[2]) * m[2] + double(m[3]) * m[3]);
      // The map is affine, so the four transformed corners of the component's box bound every
      // transformed point; 32000 keeps them within 16-bit coordinates.
      for (int corner = 0; corner < 4; ++corner) {
        const double x = (corner & 1) ? part.x1 : part.x0, y = (corner & 2) ? part.y1 : part.y0;
        const double tx = sx * (m[0] * x + m[2] * y + m[4]), ty = sy * (m[1] * x + m[3] * y + m[5]);
        if (std::fabs(tx) > 32000 || std::fabs(ty) > 32000) return glyphFail("places a component out of range");
        b->add(tx, ty);
      }
      more = (flags & 32) != 0;
    }
    return true;
  }

  const unsigned char* d_;
  size_t n_;
  std::string* why_;
  std::string what_;
  Table cmap_, loca_, head_, glyf_, hhea_, hmtx_, maxp_;
  unsigned longLoca_ = 0;
  size_t numGlyphs_ = 0;
  size_t sub_ = 0;
  unsigned format_ = 0;
};

// Quotes a character for messages, putting an apostrophe inside double quotes.
std::string describe(int cp) {
  if (cp == '\'') return "\"'\"";
  return "'" + std::string(1, char(cp)) + "'";
}
}  // namespace

// Validates and looks up all 96 glyphs, takes their shapes from stb_truetype, measures each from
// its points, then packs and rasterizes them into the smallest power-of-two atlas that holds them.
bool Font::bake(const std::vector<unsigned char>& ttf, int height, const std::string& name, Baked* out,
                std::string* error) {
  std::string why;
  auto fail = [&](const std::string& reason) {
    if (error) *error = name + ": " + reason;
    return false;
  };
  FontCheck check(ttf, &why);
  if (!check.tables()) return fail(why);
  int glyphs[kCount];
  for (int i = 0; i < kCount; ++i) {
    glyphs[i] = check.glyphFor(uint32_t(kFirst + i));
    if (!check.glyph(glyphs[i], describe(kFirst + i).c_str())) return fail(why);
  }
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), 0)) return fail("not a usable TrueType font");
  // Height is clamped to 1..128 pixels.
  height = std::max(1, std::min(height, 128));
  const float scale = stbtt_ScaleForPixelHeight(&info, float(height));
  // Each glyph's box comes from its points, not from the box its header claims.
  struct Shape {
    stbtt_vertex* vertices = nullptr;
    int count = 0, x0 = 0, y0 = 0, w = 0, h = 0, advance = 0;
  } shapes[kCount];
  // Frees every shape on every return path out of bake.
  struct FreeShapes {
    Shape* s;
    const stbtt_fontinfo* info;
    ~FreeShapes() {
      for (int i = 0; i < kCount; ++i) stbtt_FreeShape(info, s[i].vertices);
    }
  } freeShapes{shapes, &info};
  // For example height 16 allows 136 pixels; height 64 and above allows 512.
  const int maxSide = std::min(512, 8 * height + 8);
  for (int i = 0; i < kCount; ++i) {
    Shape& s = shapes[i];
    int lsb;
    stbtt_GetGlyphHMetrics(&info, glyphs[i], &s.advance, &lsb);
    s.count = stbtt_GetGlyphShape(&info, glyphs[i], &s.vertices);
    if (s.count <= 0) continue;
    // The box covers both end points and curve control points.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int v = 0; v < s.count; ++v) {
      const stbtt_vertex& vx = s.vertices[v];
      const bool curve = vx.type == STBTT_vcurve;
      const float xs[2] = {float(vx.x), float(curve ? vx.cx : vx.x)};
      const float ys[2] = {float(vx.y), float(curve ? vx.cy : vx.y)};
      for (int k = 0; k < 2; ++k) {
        if (v == 0 && k == 0) x0 = x1 = xs[k], y0 = y1 = ys[k];
        x0 = std::min(x0, xs[k]), x1 = std::max(x1, xs[k]);
        y0 = std::min(y0, ys[k]), y1 = std::max(y1, ys[k]);
      }
    }
    // Font y points up and bitmap y points down, hence the negation; for example y1 1500 at scale
    // 0.01 gives y0 = -15, 15 pixels above the baseline.
    s.x0 = int(std::floor(x0 * scale));
    s.y0 = int(std::floor(-y1 * scale));
    s.w = int(std::ceil(x1 * scale)) - s.x0;
    s.h = int(std::ceil(-y0 * scale)) - s.y0;
    if (s.w > maxSide || s.h > maxSide)
      return fail("the glyph for " + describe(kFirst + i) + " is " + std::to_string(std::max(s.w, s.h)) +
                  " pixels across at a height of " + std::to_string(height));
  }
  // Rows of glyphs a texel apart; the atlas grows until every glyph fits.
  for (int size = 128;; size *= 2) {
    if (size > 2048) return fail("glyphs do not fit in a 2048 atlas");
    out->size = size;
    out->alpha.assign(size_t(size) * size_t(size), 0);
    int x = 1, y = 1, bottom = 1, i = 0;
    for (; i < kCount; ++i) {
      const Shape& s = shapes[i];
      // Starts a new row below the tallest glyph so far when this one would not fit across.
      if (x + s.w + 1 >= size) y = bottom, x = 1;
      if (y + s.h + 1 >= size || x + s.w + 1 >= size) break;
      if (s.count > 0 && s.w > 0 && s.h > 0) {
        // Width, height, stride and first pixel of the glyph's cell in the atlas.
        stbtt__bitmap bitmap{s.w, s.h, size, out->alpha.data() + x + size_t(y) * size_t(size)};
        // Shifting by the box origin puts the box corner at the cell corner; the final 1 flips y
        // for the bitmap.
        stbtt_Rasterize(&bitmap, 0.35f, s.vertices, s.count, scale, scale, 0, 0, s.x0, s.y0, 1, nullptr);
      }
      // Atlas rectangle in texels, pen offset, and advance in pixels.
      out->glyphs[i] = {float(x), float(y), float(x + s.w), float(y + s.h), float(s.x0), float(s.y0),
                        scale * float(s.advance)};
      x += s.w + 1;
      bottom = std::max(bottom, y + s.h + 1);
    }
    if (i == kCount) return true;
  }
}

// Reads the whole file; a height of 0 or below becomes 16. The atlas is uploaded as white texels
// that carry coverage in alpha.
Font* Font::create(Device* device, int height, const std::string& ttfPath, std::string* error) {
  std::ifstream f(ttfPath, std::ios::binary);
  if (!f) {
    if (error) *error = ttfPath + ": cannot open the font file";
    return nullptr;
  }
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (height <= 0) height = 16;
  Baked baked;
  if (!bake(ttf, height, ttfPath, &baked, error)) return nullptr;
  Font* font = new Font;
  font->device_ = device;
  // Matches the clamp inside bake.
  font->height_ = std::min(height, 128);
  font->atlasSize_ = baked.size;
  font->atlas_ = Texture::create(UINT(baked.size), UINT(baked.size), 1, 0, D3DFMT_A8R8G8B8);
  if (!font->atlas_) {
    font->Release();
    if (error) *error = "cannot create the font texture";
    return nullptr;
  }
  std::vector<uint32_t> argb(baked.alpha.size());
  for (size_t i = 0; i < baked.alpha.size(); ++i) argb[i] = (uint32_t(baked.alpha[i]) << 24) | 0xFFFFFFu;
  font->atlas_->uploadLevel(0, 0, argb.data(), argb.size() * 4);
  std::copy(std::begin(baked.glyphs), std::end(baked.glyphs), font->glyphs_);
  // Reserved once, so DrawTextA does not reallocate below the limit.
  font->vertices_.reserve(kMaxVertices);
  return font;
}

Font::~Font() {
  if (atlas_) atlas_->Release();
}

// count < 0 means a NUL-terminated string. The format argument is ignored. Text runs left to right
// from the rectangle's top-left, and '\n' starts a new line; the result is lines drawn times
// height.
INT Font::DrawTextA(void*, const char* text, INT count, RECT* rect, DWORD, D3DCOLOR color) {
  if (!text || !rect) return 0;
  const size_t n = count < 0 ? std::strlen(text) : size_t(count);
  vertices_.clear();
  // The baseline sits 0.8 of the line height below the line's top.
  const float ascent = float(height_) * 0.8f;
  float x = float(rect->left), y = float(rect->top) + ascent;
  const float inv = 1.0f / float(atlasSize_);
  int lines = 1;
  // Stops once another six vertices would pass kMaxVertices.
  for (size_t i = 0; i < n && vertices_.size() + 6 <= kMaxVertices; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      x = float(rect->left);
      y += float(height_);
      ++lines;
      continue;
    }
    // Stops at the first line whose top is at or below the rectangle's bottom.
    if (y - ascent >= float(rect->bottom)) break;
    const Glyph& g = glyphs_[(c >= kFirst && c < kFirst + kCount) ? c - kFirst : '?' - kFirst];
    const float x0 = x + g.xoff, y0 = y + g.yoff;
    const float x1 = x0 + (g.x1 - g.x0), y1 = y0 + (g.y1 - g.y0);
    x += g.advance;
    // A glyph crossing the right edge is skipped but still advances the pen; spaces make no quad.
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
    // Old values are read before each new one is set, and restored once the draw is done.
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
    // A nonzero FVF means the caller drew with an FVF; otherwise its declaration, possibly null,
    // is put back.
    if (fvf)
      device_->SetFVF(fvf);
    else
      device_->SetVertexDeclaration(decl);
    // GetVertexDeclaration and GetTexture added references, released once the originals are bound
    // again.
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

// Only the height is used; the other arguments are ignored and the font comes from kDebugFontPath.
HRESULT D3DXCreateFontA(Device* device, INT height, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD, const char*,
                        Font** out) {
  if (!out || !device) return D3DERR_INVALIDCALL;
  *out = Font::create(device, height, kDebugFontPath, nullptr);
  return *out ? D3D_OK : D3DERR_NOTAVAILABLE;
}
