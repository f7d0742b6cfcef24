#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/Directory.h"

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

// Folder listings match an extension anywhere in a name, so a save in flight
// (or one killed before its rename) must not look like the target's kind.
TEST_F(AtomicFileTest, TemporaryNameHoldsNothingOfTheTarget) {
  platform::AtomicFile f;
  ASSERT_TRUE(f.open(target_));
  f.write("new", 3);
  std::vector<platform::DirectoryEntry> listing;
  ASSERT_TRUE(platform::listDirectory(dir_, listing));
  int temporary = 0;
  for (const platform::DirectoryEntry& e : listing) {
    if (e.name == "." || e.name == ".." || e.name == "file.xml") continue;
    ++temporary;
    EXPECT_EQ(e.name.find("xml"), std::string::npos) << e.name;
    EXPECT_EQ(e.name.find("file"), std::string::npos) << e.name;
  }
  EXPECT_EQ(temporary, 1);
  EXPECT_TRUE(f.commit());
  EXPECT_EQ(entries(), 1);

  EXPECT_TRUE(platform::writeFileAtomically(target_, "whole", 5));
  EXPECT_EQ(readAll(target_), "whole");
  EXPECT_FALSE(platform::writeFileAtomically(dir_ + "/missing/file.xml", "x", 1));
  EXPECT_EQ(entries(), 1);
}

}  // namespace
