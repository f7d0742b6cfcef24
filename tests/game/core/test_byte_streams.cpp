#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/CFileDataSaver.h"
#include "game/core/CMemoryDataSaver.h"
#include "game/core/FileDataProvider.h"

namespace {

std::string tempPath(const char* tag) {
  return std::string("/tmp/nerith_bytes_") + tag + "_" + std::to_string(getpid());
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CMemoryDataSaver, AppendsInWriteOrder) {
  CMemoryDataSaver saver;
  std::vector<uint8_t> a(72), b(10);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(200 + i);
  EXPECT_EQ(saver.write(a.data(), a.size()), 72u);
  EXPECT_EQ(saver.write(b.data(), b.size()), 10u);
  EXPECT_EQ(saver.write(nullptr, 5), 0u);
  ASSERT_EQ(saver.size(), 82u);
  EXPECT_EQ(saver.data()[71], 71);
  EXPECT_EQ(saver.data()[72], 200);
  EXPECT_EQ(saver.data()[81], 209);
  EXPECT_TRUE(saver.isOk());
  EXPECT_STREQ(saver.getName(), "memory_data_saver");
}

TEST(FileDataProvider, MissingPathIsNotOkAndReadsNothing) {
  FileDataProvider p("tests/does/not/exist.mesh");
  EXPECT_FALSE(p.isOk());
  EXPECT_STREQ(p.getName(), "tests/does/not/exist.mesh");
  char buf[8];
  EXPECT_EQ(p.read(buf, sizeof(buf)), 0u);
}

TEST(FileDataProvider, ReadsNeverPassTheEnd) {
  const std::string path = tempPath("provider");
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 140; ++i) out.put(static_cast<char>(i));
  }
  FileDataProvider p(path);
  ASSERT_TRUE(p.isOk());
  std::vector<char> buf(200, 'x');
  EXPECT_EQ(p.read(buf.data(), 100), 100u);
  // 40 bytes left: a 100-byte read returns 40 and leaves the rest of the buffer alone.
  EXPECT_EQ(p.read(buf.data(), 100), 40u);
  EXPECT_EQ(buf[39], static_cast<char>(139));
  EXPECT_EQ(buf[40], static_cast<char>(40));  // from the first read, untouched
  EXPECT_EQ(p.read(buf.data(), 100), 0u);
  EXPECT_EQ(p.read(buf.data(), 0), 0u);
  std::remove(path.c_str());
}

// Reads of the given sizes, one after another, from a file of 10,000 bytes: small ones
// from the buffer, blocks of 4 KB and more straight from the file with what follows
// read ahead, across the buffer's edges and the file's end.
TEST(FileDataProvider, ReadSequencesGetEveryByteInOrder) {
  constexpr size_t kSize = 10000;
  const std::string path = tempPath("sequences");
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < kSize; ++i) out.put(static_cast<char>(i * 7 + i / 251));
  }
  const auto expected = [](size_t i) { return static_cast<char>(i * 7 + i / 251); };
  const std::vector<std::vector<size_t>> cases = {
      {72, 5000, 4000, 928},       // a mesh: header, vertex block, index block, the rest
      {72, 9924, 4, 100},          // a block to 4 bytes short of the end, the end, past it
      {4096, 4096, 4096, 4096},    // whole buffers; the last comes short
      {10, 4095, 4097, 1798, 1},   // off by one around the buffer's size
      {9999, 1, 1},                // one block to a byte short of the end
      {20000},                     // more than the file in one read
      {1, 1, 6000, 3, 3997, 5}};   // reads from the read-ahead after a block
  for (const std::vector<size_t>& sizes : cases) {
    FileDataProvider p(path);
    ASSERT_TRUE(p.isOk());
    size_t at = 0;
    for (size_t n : sizes) {
      std::vector<char> buf(n, 'x');
      const size_t want = std::min(n, kSize - at);
      ASSERT_EQ(p.read(buf.data(), n), want) << "read of " << n << " at " << at;
      for (size_t k = 0; k < want; ++k) ASSERT_EQ(buf[k], expected(at + k)) << "byte " << at + k;
      at += want;
      EXPECT_EQ(p.remaining(), kSize - at);
    }
  }
  std::remove(path.c_str());
}

TEST(FileDataProvider, FileThatGrowsAfterOpeningIsReadOn) {
  const std::string path = tempPath("grows");
  { std::ofstream(path, std::ios::binary) << std::string(5000, 'a'); }
  FileDataProvider p(path);
  ASSERT_TRUE(p.isOk());
  std::vector<char> buf(6000);
  ASSERT_EQ(p.read(buf.data(), 100), 100u);
  { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(3000, 'b'); }
  // The first 5,000 bytes as they were, then what was appended.
  ASSERT_EQ(p.read(buf.data(), 4900), 4900u);
  EXPECT_EQ(buf[4899], 'a');
  ASSERT_EQ(p.read(buf.data(), 10), 10u);
  EXPECT_EQ(std::string(buf.data(), 10), std::string(10, 'b'));
  ASSERT_EQ(p.read(buf.data(), 6000), 2990u);
  EXPECT_EQ(buf[2989], 'b');
  EXPECT_EQ(p.read(buf.data(), 10), 0u);
  std::remove(path.c_str());
}

TEST(CFileDataSaver, WritesReadBackThroughTheProvider) {
  const std::string path = tempPath("saver");
  {
    CFileDataSaver s(path);
    ASSERT_TRUE(s.isOk());
    EXPECT_EQ(s.write("abc", 3), 3u);
    EXPECT_EQ(s.write("defgh", 5), 5u);
  }
  FileDataProvider p(path);
  char buf[16] = {};
  EXPECT_EQ(p.read(buf, sizeof(buf)), 8u);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  std::remove(path.c_str());
}

TEST(CFileDataSaver, OldFileStaysWholeUntilTheNewOneIsComplete) {
  const std::string path = tempPath("replace");
  { std::ofstream(path) << "old contents"; }
  {
    CFileDataSaver s(path);
    s.write("new", 3);
    EXPECT_EQ(readAll(path), "old contents");  // nothing is truncated while writing
  }
  EXPECT_EQ(readAll(path), "new");
  std::remove(path.c_str());
}

TEST(CFileDataSaver, UnwritableFolderIsNotOk) {
  CFileDataSaver s("/nonexistent-folder/x.mesh");
  EXPECT_FALSE(s.isOk());
  EXPECT_EQ(s.write("abc", 3), 0u);
  EXPECT_STREQ(s.getName(), "/nonexistent-folder/x.mesh");
  EXPECT_FALSE(s.close());
}

}  // namespace
