// The debug font's baking: a small hand-built TrueType file, damaged in each way
// stb_truetype would otherwise follow out of the file, and the system font baked
// exactly as stb_truetype's own baker does.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3d9/Font.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low 16 bits of v, most significant byte first, which is the byte order every
// TrueType field uses.
void be16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Appends all 32 bits as two big-endian halves, high half first.
void be32(Bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}
// Overwrites two bytes already in the buffer without growing it, so at + 1 must lie inside b.
void poke16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void poke32(Bytes& b, size_t at, uint32_t v) {
  poke16(b, at, v >> 16);
  poke16(b, at + 2, v & 0xFFFF);
}

// The editable parts of a four-glyph font: 0 empty, 1 a square, 2 the square as a
// component moved right, 3 a curve through an off-curve point. ' '..'~' map to 1,
// 'A' to 2, 'B' to 3.
struct TinyFont {
  // Header values that build writes into hhea, maxp, head and cmap. The damage cases change them
  // before building, so the tables disagree with each other: for example, numGlyphs 400 against a
  // loca that has only five entries.
  int ascent = 800, descent = -200, longMetrics = 4, numGlyphs = 4, locaFormat = 0, cmapFormat = 6;
  std::vector<Bytes> glyphs;
  // The glyph id for each character code from 32 to 127, indexed by the code minus 32.
  uint16_t ids[96];
  TinyFont() {
    // The square holds a contour count, a bounding box of 100,0 to 500,700, last point index 3,
    // zero instruction bytes, flags and then deltas, giving the points (100,0), (500,0),
    // (500,700), (100,700). The damage cases write at byte 0 (contour count), byte 10 (end point),
    // byte 12 (instruction length) and byte 14 (first flag).
    Bytes square;  // one contour, four on-curve points with word deltas
    for (int v : {1, 100, 0, 500, 700}) be16(square, uint32_t(v));
    for (int v : {3, 0}) be16(square, uint32_t(v));
    for (int i = 0; i < 4; ++i) square.push_back(1);
    for (int v : {100, 400, 0, -400, 0, 0, 700, 0}) be16(square, uint32_t(v));
    Bytes moved;
    // A composite glyph: contour count -1, box 150..550, flags 3 (word arguments read as x/y
    // offsets) at byte 10, component glyph 1 at byte 12, then offset (50, 0) with x at byte 14.
    for (int v : {-1, 150, 0, 550, 700, 3, 1, 50, 0}) be16(moved, uint32_t(v));
    Bytes curve;
    // One contour of three points whose middle flag is 0 (off-curve), giving (0,0), (300,600),
    // (600,0). The end point index sits at byte 10 and the first flag at byte 14.
    for (int v : {1, 0, 0, 600, 600, 2, 0}) be16(curve, uint32_t(v));
    for (int f : {1, 0, 1}) curve.push_back(uint8_t(f));
    for (int v : {0, 300, 300, 0, 600, -600}) be16(curve, uint32_t(v));
    glyphs = {Bytes(), square, moved, curve};
    // Every printable code defaults to the square, so 'M' in the bake test gets glyph 1.
    for (int i = 0; i < 96; ++i) ids[i] = 1;
    ids['A' - 32] = 2;
    ids['B' - 32] = 3;
  }

  // Serialises an sfnt file in three parts: a 12-byte header, seven 16-byte directory entries, and
  // then each table padded to four bytes. All checksums are written as zero.
  Bytes build() const {
    Bytes glyf, loca;
    for (const Bytes& g : glyphs) {
      // The short loca (format 0) stores the offset divided by 2, which is why each glyph is
      // padded to an even length. The long loca stores the byte offset. The entry after the loop
      // closes the last glyph, so loca has one entry more than glyphs.
      if (locaFormat == 0) be16(loca, uint32_t(glyf.size() / 2)); else be32(loca, uint32_t(glyf.size()));
      glyf.insert(glyf.end(), g.begin(), g.end());
      if (glyf.size() % 2) glyf.push_back(0);
    }
    if (locaFormat == 0) be16(loca, uint32_t(glyf.size() / 2)); else be32(loca, uint32_t(glyf.size()));
    // Writes version 1.0 at byte 0, units per em 1000 at byte 18 and the loca format at byte 50;
    // every other field stays zero.
    Bytes head(54, 0);
    poke32(head, 0, 0x00010000);
    poke16(head, 18, 1000);
    poke16(head, 50, uint32_t(locaFormat));
    // Writes the ascender at byte 4 and the descender at byte 6; a negative value is stored as its
    // 16-bit two's complement. The count of long metrics goes at byte 34.
    Bytes hhea(36, 0);
    poke32(hhea, 0, 0x00010000);
    poke16(hhea, 4, uint32_t(ascent));
    poke16(hhea, 6, uint32_t(descent));
    poke16(hhea, 34, uint32_t(longMetrics));
    Bytes hmtx;
    // Four long metrics, each with advance 600 in the high half and side bearing 0 in the low
    // half.
    for (int i = 0; i < 4; ++i) be32(hmtx, 600u << 16);
    Bytes maxp;
    // maxp version 0.5, which carries only the glyph count.
    be32(maxp, 0x00005000);
    be16(maxp, uint32_t(numGlyphs));
    Bytes cmap;
    // The cmap header: version 0 with one encoding record (platform 3, encoding 1), whose subtable
    // starts at byte 12.
    for (int v : {0, 1, 3, 1}) be16(cmap, uint32_t(v));
    be32(cmap, 12);
    // The subtable header is format, length, language, first code 32 and entry count 96, followed
    // by the 96 ids. This puts the entry count at cmap + 20.
    for (int v : {cmapFormat, 10 + 2 * 96, 0, 32, 96}) be16(cmap, uint32_t(v));
    for (uint16_t id : ids) be16(cmap, id);
    const std::pair<const char*, const Bytes*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head},
                                                           {"hhea", &hhea}, {"hmtx", &hmtx}, {"loca", &loca},
                                                           {"maxp", &maxp}};
    Bytes out;
    be32(out, 0x00010000);
    // Table count 7, search range 64, entry selector 2, and range shift 48 = 7 * 16 - 64.
    for (int v : {7, 64, 2, 48}) be16(out, uint32_t(v));
    // The first table's data starts right after the header and the seven entries, at byte 124.
    size_t at = 12 + 16 * 7;
    for (const auto& t : tables) {
      out.insert(out.end(), t.first, t.first + 4);
      be32(out, 0);
      be32(out, uint32_t(at));
      be32(out, uint32_t(t.second->size()));
      // Advances by the length rounded up to four, which matches the padding the second loop
      // writes.
      at += (t.second->size() + 3) & ~size_t(3);
    }
    for (const auto& t : tables) {
      out.insert(out.end(), t.second->begin(), t.second->end());
      while (out.size() % 4) out.push_back(0);
    }
    return out;
  }
};

// Where a table's directory entry sits in a built font.
size_t entryOf(const Bytes& font, const char* tag) {
  // Steps through 16-byte entries from byte 12 until the tag matches, and returns 0 when none
  // does.
  for (size_t at = 12; at + 16 <= font.size(); at += 16)
    if (std::memcmp(font.data() + at, tag, 4) == 0) return at;
  return 0;
}
size_t tableOf(const Bytes& font, const char* tag) {
  const size_t e = entryOf(font, tag);
  // Reads the entry's big-endian offset field, eight bytes in, so a case can damage a fixed
  // position inside a table.
  return (size_t(font[e + 8]) << 24) | (size_t(font[e + 9]) << 16) | (size_t(font[e + 10]) << 8) | font[e + 11];
}

// True when any texel in the glyph's atlas box (row-major, b.size texels per row) has alpha above
// 128.
bool litIn(const Font::Baked& b, const Font::Glyph& g) {
  for (int y = int(g.y0); y < int(g.y1); ++y)
    for (int x = int(g.x0); x < int(g.x1); ++x)
      if (b.alpha[size_t(y) * size_t(b.size) + size_t(x)] > 128) return true;
  return false;
}

TEST(FontBake, SmallFontBakesEveryGlyphKind) {
  Font::Baked baked;
  std::string err;
  ASSERT_TRUE(Font::bake(TinyFont().build(), 20, "tiny.ttf", &baked, &err)) << err;
  const Font::Glyph &square = baked.glyphs['M' - 32], &moved = baked.glyphs['A' - 32], &curve = baked.glyphs['B' - 32];
  // 20 pixels over 1000 units: the square is 8 by 14 pixels, the component sits a pixel right.
  EXPECT_EQ(square.x1 - square.x0, 8);
  EXPECT_EQ(square.y1 - square.y0, 14);
  EXPECT_EQ(square.xoff, 2);
  EXPECT_EQ(square.yoff, -14);
  // The component's 50-unit offset is one pixel at 0.02 pixels per unit, so the left edge moves
  // from 2 to 3.
  EXPECT_EQ(moved.xoff, 3);
  // The 600-unit curve is 12 pixels wide, and the 600-unit advance is also 12.
  EXPECT_EQ(curve.x1 - curve.x0, 12);
  EXPECT_FLOAT_EQ(square.advance, 12);
  EXPECT_TRUE(litIn(baked, square));
  EXPECT_TRUE(litIn(baked, moved));
  EXPECT_TRUE(litIn(baked, curve));
}

TEST(FontBake, DamagedFontsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(TinyFont&)> edit;
    std::function<void(Bytes&)> poke;
    const char* reason;
  };
  // Each case either edits the TinyFont before building or pokes bytes of the built file. For
  // example, "glyph reversed" sets loca entry 1 to 30, so glyph 1 starts at byte 60 but ends at
  // byte 34, where entry 2 points. "huge glyph" gives 20 pixels per unit, making the 400-unit
  // square 8000 pixels across.
  const Case cases[] = {
      {"truncated", nullptr, [](Bytes& b) { b.resize(8); }, "too short"},
      {"cff", nullptr, [](Bytes& b) { std::memcpy(b.data(), "OTTO", 4); }, "CFF outlines"},
      {"directory", nullptr, [](Bytes& b) { poke16(b, 4, 4000); }, "table directory runs past"},
      {"table past end", nullptr, [](Bytes& b) { poke32(b, entryOf(b, "glyf") + 12, 1u << 30); },
       "'glyf' table runs past"},
      {"no hmtx", nullptr, [](Bytes& b) { std::memcpy(b.data() + entryOf(b, "hmtx"), "xxxx", 4); }, "no 'hmtx'"},
      {"cmap records", nullptr, [](Bytes& b) { poke16(b, tableOf(b, "cmap") + 2, 9000); }, "encodings"},
      {"cmap offset", nullptr, [](Bytes& b) { poke32(b, tableOf(b, "cmap") + 8, 1u << 31); }, "outside the 'cmap'"},
      {"cmap format", [](TinyFont& f) { f.cmapFormat = 2; }, nullptr, "format 2 is not supported"},
      {"cmap count", nullptr, [](Bytes& b) { poke16(b, tableOf(b, "cmap") + 20, 60000); }, "past the end of the 'cmap'"},
      {"loca format", nullptr, [](Bytes& b) { poke16(b, tableOf(b, "head") + 50, 2); }, "'loca' format 2"},
      {"loca short", [](TinyFont& f) { f.numGlyphs = 400; }, nullptr, "'loca' table is too short"},
      {"no metrics", [](TinyFont& f) { f.longMetrics = 0; }, nullptr, "no horizontal metrics"},
      {"hmtx short", [](TinyFont& f) { f.longMetrics = 400; }, nullptr, "'hmtx' table is too short"},
      {"flat", [](TinyFont& f) { f.descent = f.ascent; }, nullptr, "ascent"},
      {"glyph past glyf", nullptr, [](Bytes& b) { poke16(b, tableOf(b, "loca") + 4, 0xFFFF); }, "outside the 'glyf'"},
      {"glyph reversed", nullptr, [](Bytes& b) { poke16(b, tableOf(b, "loca") + 2, 30); }, "outside the 'glyf'"},
      {"contours out of order", [](TinyFont& f) { poke16(f.glyphs[1], 0, 2); }, nullptr, "contours out of order"},
      {"too many contours", [](TinyFont& f) { poke16(f.glyphs[1], 0, 30); }, nullptr, "too short for its contours"},
      {"instructions", [](TinyFont& f) { poke16(f.glyphs[1], 12, 900); }, nullptr, "instructions past its end"},
      {"coordinates", [](TinyFont& f) { f.glyphs[1].resize(f.glyphs[1].size() - 6); }, nullptr,
       "coordinates past its end"},
      {"flags", [](TinyFont& f) { f.glyphs[1].resize(15); }, nullptr, "flags past its end"},
      {"lone off-curve point", [](TinyFont& f) { poke16(f.glyphs[3], 10, 0); f.glyphs[3][14] = 0; }, nullptr,
       "one off-curve point"},
      {"component loop", [](TinyFont& f) { poke16(f.glyphs[2], 12, 2); }, nullptr, "too deep"},
      {"component by points", [](TinyFont& f) { poke16(f.glyphs[2], 10, 1); }, nullptr, "matching points"},
      {"component far away", [](TinyFont& f) { poke16(f.glyphs[2], 14, 32000); }, nullptr, "out of range"},
      {"component cut", [](TinyFont& f) { f.glyphs[2].resize(16); }, nullptr, "components past its end"},
      {"huge glyph", [](TinyFont& f) { f.ascent = 1, f.descent = 0; }, nullptr, "pixels across"},
  };
  for (const Case& c : cases) {
    TinyFont f;
    if (c.edit) c.edit(f);
    Bytes bytes = f.build();
    if (c.poke) c.poke(bytes);
    Font::Baked baked;
    std::string err;
    EXPECT_FALSE(Font::bake(bytes, 20, "bad.ttf", &baked, &err)) << c.name;
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the file name.
    EXPECT_EQ(err.rfind("bad.ttf: ", 0), 0u) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
  }
}

// The checks change nothing for a sound font: the atlas is stb_truetype's own bake, texel for texel.
TEST(FontBake, SystemFontBakesAsStbTruetypeDoes) {
  // Skips the test rather than failing it when the font file cannot be opened.
  std::ifstream in(kDebugFontPath, std::ios::binary);
  if (!in) GTEST_SKIP() << kDebugFontPath << " is not installed";
  Bytes ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int height : {8, 20, 64}) {
    Font::Baked ours;
    std::string err;
    ASSERT_TRUE(Font::bake(ttf, height, kDebugFontPath, &ours, &err)) << err;
    Bytes theirs(ours.alpha.size());
    stbtt_bakedchar chars[96];
    // Bakes codes 32..127 into a buffer with the same atlas size; stb_truetype returns a positive
    // value only when all 96 characters fit.
    ASSERT_GT(stbtt_BakeFontBitmap(ttf.data(), 0, float(height), theirs.data(), ours.size, ours.size, 32, 96, chars), 0);
    // The atlas must match byte for byte before each glyph's placement and metrics are compared.
    EXPECT_TRUE(ours.alpha == theirs) << height;
    for (int i = 0; i < 96; ++i) {
      const Font::Glyph& g = ours.glyphs[i];
      EXPECT_EQ(g.x0, chars[i].x0) << height << " " << char(32 + i);
      EXPECT_EQ(g.y1, chars[i].y1) << height << " " << char(32 + i);
      EXPECT_EQ(g.xoff, chars[i].xoff) << height << " " << char(32 + i);
      EXPECT_EQ(g.yoff, chars[i].yoff) << height << " " << char(32 + i);
      EXPECT_EQ(g.advance, chars[i].xadvance) << height << " " << char(32 + i);
    }
  }
}

}  // namespace
