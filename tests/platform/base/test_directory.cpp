/*
 * platform::listDirectory lists "." and ".." first, then the other names in case-insensitive
 * order, each entry flagged as a folder or not. A folder that cannot be opened returns false and
 * leaves the list empty. An empty folder still yields the two dot entries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/Directory.h"

namespace {

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nerith_dir_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + root_).c_str()); }
  void touch(const std::string& name) {
    FILE* f = std::fopen((root_ + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::string root_;
};

// "_under" comes before "Alpha.xml", which holds when names are compared in lower case, since '_'
// (95) is below 'a' (97). Folded to upper case, 'A' (65) would come first. The root is given with
// a trailing slash, and that is accepted.
TEST_F(DirectoryTest, DotsFirstThenNamesCaseInsensitiveWithFolderFlag) {
  touch("beta.xml");
  touch("Alpha.xml");
  touch("_under");
  touch("gamma");
  ASSERT_EQ(mkdir((root_ + "/Delta").c_str(), 0755), 0);
  std::vector<platform::DirectoryEntry> list;
  ASSERT_TRUE(platform::listDirectory(root_ + "/", list));
  struct Expect {
    const char* name;
    bool dir;
  } const expected[] = {{".", true},      {"..", true},    {"_under", false}, {"Alpha.xml", false},
                        {"beta.xml", false}, {"Delta", true}, {"gamma", false}};
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].name) << i;
    EXPECT_EQ(list[i].isDirectory, expected[i].dir) << i;
  }
}

TEST_F(DirectoryTest, MissingFolderFailsWithEmptyList) {
  // The list starts non-empty to show that a failed call clears it rather than leaving stale
  // entries.
  std::vector<platform::DirectoryEntry> list{{"stale", false}};
  EXPECT_FALSE(platform::listDirectory(root_ + "/nope", list));
  EXPECT_TRUE(list.empty());
}

// Even with no files, the two dot entries come back in order.
TEST_F(DirectoryTest, EmptyFolderStillListsTheDots) {
  std::vector<platform::DirectoryEntry> list;
  ASSERT_TRUE(platform::listDirectory(root_, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, ".");
  EXPECT_EQ(list[1].name, "..");
}

}  // namespace
