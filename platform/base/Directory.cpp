#include "platform/base/Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

bool lessNoCase(const DirectoryEntry& a, const DirectoryEntry& b) {
  const int c = strcasecmp(a.name.c_str(), b.name.c_str());
  // Ties broken by exact bytes so names differing only in case keep a fixed order.
  return c != 0 ? c < 0 : a.name < b.name;
}

}  // namespace

bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& out) {
  out.clear();
  // Windows accepts a trailing separator and backslashes; so do we.
  std::string folder = path.empty() ? std::string(".") : path;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  std::vector<DirectoryEntry> rest;
  while (dirent* e = readdir(dir)) {
    DirectoryEntry entry;
    entry.name = e->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    bool isDir = false;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      std::string full = folder;
      if (full.back() != '/') full += '/';
      full += entry.name;
      isDir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entry.isDirectory = isDir;
    rest.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(rest.begin(), rest.end(), lessNoCase);
  // The Windows search always reports both, even for a drive root.
  out.push_back({".", true});
  out.push_back({"..", true});
  out.insert(out.end(), rest.begin(), rest.end());
  return true;
}

std::string lastErrorText() { return std::strerror(errno); }

}  // namespace platform
