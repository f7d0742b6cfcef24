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

}  // namespace
