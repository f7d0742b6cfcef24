// Image bytes to pixels without a device: JPEG through libjpeg-turbo (a damaged
// Huffman table once wrote out of bounds in stb's decoder), the refusals of
// damaged and oversized files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3d9/ImageDecoder.h"

namespace {

std::vector<uint8_t> readFixture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Offset of the first marker of the given kind (FF xx), or 0.
size_t markerAt(const std::vector<uint8_t>& jpeg, uint8_t kind) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == kind) return i;
  return 0;
}

TEST(ImageDecoder, JpegDecodesToBgra) {
  const std::vector<uint8_t> jpeg = readFixture("tests/data/images/redblue.jpg");
  ASSERT_FALSE(jpeg.empty());
  DecodedImage image;
  std::string why;
  ASSERT_TRUE(ImageDecoder::decode(jpeg.data(), jpeg.size(), &image, &why)) << why;
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 8u);
  ASSERT_EQ(image.bgra.size(), 16u * 8u * 4u);
  const uint8_t* left = &image.bgra[(4 * 16 + 2) * 4];    // red half
  const uint8_t* right = &image.bgra[(4 * 16 + 13) * 4];  // blue half
  EXPECT_GT(left[2], 200);
  EXPECT_LT(left[0], 60);
  EXPECT_GT(right[0], 200);
  EXPECT_LT(right[2], 60);
  EXPECT_EQ(left[3], 255);
}

// An empty first IDAT chunk (a fuzzed file): stb copied it into a null buffer.
TEST(ImageDecoder, PngWithAnEmptyImageDataChunkDecodes) {
  const std::vector<uint8_t> png = readFixture("tests/data/images/empty_idat.png");
  ASSERT_FALSE(png.empty());
  DecodedImage image;
  std::string why;
  ASSERT_TRUE(ImageDecoder::decode(png.data(), png.size(), &image, &why)) << why;
  ASSERT_EQ(image.width, 1u);
  ASSERT_EQ(image.height, 1u);
  EXPECT_EQ(image.bgra, (std::vector<uint8_t>{0, 0, 255, 255}));
  // The same chunk cut in its check sum, the file's end: refused, never copied.
  const std::vector<uint8_t> cut(png.begin(), png.begin() + 42);
  EXPECT_FALSE(ImageDecoder::decode(cut.data(), cut.size(), &image, &why));
}

// An image data chunk claiming 2 GB in a file of 81 bytes (a fuzzed file): stb
// reserved the whole length before it found the data missing.
TEST(ImageDecoder, PngWithAnImageDataChunkPastTheEndIsRefusedUnread) {
  std::vector<uint8_t> png = readFixture("tests/data/images/empty_idat.png");
  ASSERT_EQ(png.size(), 81u);
  ASSERT_EQ(std::string(png.begin() + 0x31, png.begin() + 0x35), "IDAT");
  const uint8_t huge[4] = {0x7F, 0xFF, 0xFF, 0x00};
  std::copy(huge, huge + 4, png.begin() + 0x2D);
  DecodedImage image;
  std::string why;
  EXPECT_FALSE(ImageDecoder::decode(png.data(), png.size(), &image, &why));
  EXPECT_NE(why.find("past the end"), std::string::npos) << why;
}

TEST(ImageDecoder, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = readFixture("tests/data/images/redblue.jpg");
  const size_t dht = markerAt(good, 0xC4);
  const size_t sof = markerAt(good, 0xC0);
  ASSERT_NE(dht, 0u);
  ASSERT_NE(sof, 0u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    // More than 256 codes in one Huffman table: stb's table builder wrote past its arrays.
    std::vector<uint8_t> b = good;
    b[dht + 5 + 15] = 255;
    b[dht + 5 + 14] = 255;
    cases.push_back({"Huffman table with too many codes", b});
  }
  {
    std::vector<uint8_t> b = good;
    b[sof + 5] = 0xFF;  // height 65280
    b[sof + 6] = 0x00;
    cases.push_back({"oversized frame", b});
  }
  cases.push_back({"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"not an image", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    std::string why;
    EXPECT_FALSE(ImageDecoder::decode(c.bytes.data(), c.bytes.size(), &image, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(image.bgra.empty());
  }
}

// 4x4 true-colour TGA, 32 bits, uncompressed (the sample textures' kind).
std::vector<uint8_t> tga32() {
  std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
  for (int i = 0; i < 16; ++i) t.insert(t.end(), {uint8_t(i * 16), 0x80, 0x40, 0xFF});
  return t;
}

// 4x4 run-length TGA, 24 bits: a run of 10 pixels, then 6 raw ones.
std::vector<uint8_t> tgaRle() {
  std::vector<uint8_t> t = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0x20};
  t.insert(t.end(), {0x89, 0x10, 0x20, 0x30, 0x05});
  for (int i = 0; i < 6; ++i) t.insert(t.end(), {uint8_t(i * 40), 0x20, 0x30});
  return t;
}

// 8x4 colour-mapped TGA: a 2-entry palette of 24 bits, one index byte a pixel.
std::vector<uint8_t> tgaMapped() {
  std::vector<uint8_t> t = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 8, 0, 4, 0, 8, 0x20};
  t.insert(t.end(), {0, 0, 0xFF, 0xFF, 0, 0});
  for (int i = 0; i < 32; ++i) t.push_back(uint8_t(i & 1));
  return t;
}

// 3x2 BMP, 24 bits: rows of 9 bytes padded to 12.
std::vector<uint8_t> bmp24() {
  std::vector<uint8_t> b(54, 0);
  const auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, 54 + 24, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 3, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 9; ++i) b.push_back(uint8_t(row * 100 + i * 10));
    b.insert(b.end(), 3, 0);
  }
  return b;
}

// A file cut short of the image its header describes is refused, never filled up
// (stb reads past the end as zeros: a cut texture showed black in its lower part).
TEST(ImageDecoder, FilesCutShortOfTheirImageAreRefused) {
  struct Format {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t header;       // bytes up to the pixel data
    const char* reason;  // in every refusal
  };
  const std::vector<uint8_t> jpeg = readFixture("tests/data/images/redblue.jpg");
  const std::vector<uint8_t> png = readFixture("tests/data/images/empty_idat.png");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  const Format formats[] = {
      {"TGA", tga32(), 18, "TGA: the image needs 82 bytes but the file has "},
      {"run-length TGA", tgaRle(), 18, "TGA: the run-length data ends after "},
      {"colour-mapped TGA", tgaMapped(), 24, "TGA: the image needs 56 bytes but the file has "},
      {"BMP", bmp24(), 54, "BMP: the image needs 78 bytes but the file has "},
      {"PNG", png, 33, "PNG: "},
      {"JPEG", jpeg, markerAt(jpeg, 0xDA), "JPEG: "},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    DecodedImage image;
    std::string why;
    ASSERT_TRUE(ImageDecoder::decode(f.bytes.data(), f.bytes.size(), &image, &why)) << why;
    ASSERT_NE(f.header, 0u);
    const struct {
      const char* name;
      size_t size;
    } cuts[] = {{"header only", f.header}, {"half", f.bytes.size() / 2}, {"one byte short", f.bytes.size() - 1}};
    for (const auto& cut : cuts) {
      SCOPED_TRACE(cut.name);
      why.clear();
      EXPECT_FALSE(ImageDecoder::decode(f.bytes.data(), cut.size, &image, &why));
      EXPECT_NE(why.find(f.reason), std::string::npos) << why;
      EXPECT_TRUE(image.bgra.empty());
    }
  }
}

}  // namespace
