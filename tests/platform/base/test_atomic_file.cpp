#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/AtomicFile.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nerith_atomic_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    target_ = dir_ + "/file.xml";
    std::ofstream(target_) << "old";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  int entries() const {
    return std::system(("exit $(ls -A " + dir_ + " | wc -l)").c_str()) >> 8;
  }
  std::string dir_, target_;
};

TEST_F(AtomicFileTest, CommitReplacesDiscardAndDestructionKeepTheOld) {
  {
    platform::AtomicFile f;
    ASSERT_TRUE(f.open(target_));
    EXPECT_EQ(f.write("new", 3), 3u);
    EXPECT_EQ(readAll(target_), "old");
    f.discard();
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(readAll(target_), "old");
  {
    platform::AtomicFile f;
    ASSERT_TRUE(f.open(target_));
    f.write("half", 4);
  }  // destroyed uncommitted, like a save cut short
  EXPECT_EQ(readAll(target_), "old");
  EXPECT_EQ(entries(), 1);
  platform::AtomicFile f;
  ASSERT_TRUE(f.open(target_));
  f.write("new", 3);
  EXPECT_TRUE(f.commit());
  EXPECT_EQ(readAll(target_), "new");
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(f.write("x", 1), 0u);
}

}  // namespace
