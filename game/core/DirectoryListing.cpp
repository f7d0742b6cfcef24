#include "game/core/DirectoryListing.h"

#include <cstdio>

#include "platform/base/Directory.h"

void listFilesWithExtensions(std::vector<std::string>& out, const std::string& folder,
                             const std::vector<std::string>& extensions) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listDirectory(folder, entries)) {
    std::fprintf(stderr, "%s\n", platform::lastErrorText().c_str());
    return;
  }
  for (const platform::DirectoryEntry& e : entries) {
    for (const std::string& ext : extensions) {
      // Matched anywhere in the name, and the cut is always from the end.
      if (e.name.find(ext) != std::string::npos) {
        const size_t keep = e.name.size() >= ext.size() ? e.name.size() - ext.size() : 0;
        out.push_back(e.name.substr(0, keep));
        break;
      }
    }
  }
}

void listDirectoriesRecursive(std::vector<std::string>& out, const std::string& path, int depth) {
  // A link back to an ancestor would otherwise recurse until the stack runs out.
  constexpr int kMaxDepth = 64;
  if (depth > kMaxDepth) return;
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listDirectory(path, entries)) {
    std::fprintf(stderr, "Couldn't open the directory %s\n", path.c_str());
    return;
  }
  for (const platform::DirectoryEntry& e : entries) {
    if (!e.isDirectory || e.name.empty() || e.name[0] == '.') continue;
    const std::string sub = path + e.name + "/";
    listDirectoriesRecursive(out, sub, depth + 1);
    out.push_back(sub);
  }
}
