#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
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
  EXPECT_LE(temporary, 1);  // none where the file system offers unnamed files
  EXPECT_TRUE(f.commit());
  EXPECT_EQ(entries(), 1);

  EXPECT_TRUE(platform::writeFileAtomically(target_, "whole", 5));
  EXPECT_EQ(readAll(target_), "whole");
  EXPECT_FALSE(platform::writeFileAtomically(dir_ + "/missing/file.xml", "x", 1));
  EXPECT_EQ(entries(), 1);
}

// A save killed while it writes leaves the old file and no temporary file; one
// left by a writer killed in the instant between naming and renaming goes at the
// next write in the folder, but never another live writer's.
TEST_F(AtomicFileTest, KilledWritersLeaveNoTemporaryFiles) {
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    platform::AtomicFile f;
    if (f.open(target_)) f.write("half", 4);
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readAll(target_), "old");
  EXPECT_EQ(entries(), 1);

  const std::string dead = dir_ + "/.nerith-save-" + std::to_string(writer) + "-0";  // reaped above: gone
  const std::string older = dir_ + "/.nerith-save-Ab3xYz";                            // a name without a process
  const std::string live = dir_ + "/.nerith-save-" + std::to_string(getppid()) + "-0";
  const std::string own = dir_ + "/.nerith-save-" + std::to_string(getpid()) + "-7";
  for (const std::string& p : {dead, older, live, own}) std::ofstream(p) << "left";
  ASSERT_TRUE(platform::writeFileAtomically(target_, "new", 3));
  EXPECT_EQ(readAll(target_), "new");
  EXPECT_FALSE(std::ifstream(dead).good());
  EXPECT_FALSE(std::ifstream(older).good());
  EXPECT_TRUE(std::ifstream(live).good());
  EXPECT_TRUE(std::ifstream(own).good());
}

}  // namespace
