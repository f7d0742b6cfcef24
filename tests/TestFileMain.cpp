// The main of a test program that holds the tests of several files (a folder's,
// compiled together): --test-file=<name> runs the tests of that file alone, as its
// own program would; without it, every test runs. A --gtest_filter given stands instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Whether the path names the file: the same name, alone or after a '/'.
bool fromFile(const std::string& path, const std::string& name) {
  if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) return false;
  return path.size() == name.size() || path[path.size() - name.size() - 1] == '/';
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--test-file=", 12) == 0)
      file = argv[i] + 12;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  testing::InitGoogleTest(&argc, argv);
  if (file.empty()) return RUN_ALL_TESTS();

  // The file's tests by full name; a name another file of the program uses too
  // could not be told apart by the filter.
  testing::UnitTest& all = *testing::UnitTest::GetInstance();
  std::set<std::string> mine;
  std::map<std::string, int> uses;
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      const std::string name = std::string(suite.name()) + "." + info.name();
      ++uses[name];
      if (fromFile(info.file(), file)) mine.insert(name);
    }
  }
  if (mine.empty()) {
    std::fprintf(stderr, "no test of this program comes from %s\n", file.c_str());
    return 1;
  }
  std::string filter;
  for (const std::string& name : mine) {
    if (uses[name] > 1) {
      std::fprintf(stderr, "%s: the test %s is named the same in another file of this program\n", file.c_str(),
                   name.c_str());
      return 1;
    }
    filter += (filter.empty() ? "" : ":") + name;
  }
  // A filter given on the command line is the caller's choice and stands.
  if (GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, filter);
  return RUN_ALL_TESTS();
}
