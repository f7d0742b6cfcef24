#include <gtest/gtest.h>

#include <unistd.h>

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
