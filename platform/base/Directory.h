#pragma once
#include <string>
#include <vector>

namespace platform {

/// One name in a folder listing.
struct DirectoryEntry {
  std::string name;          ///< File or folder name, without the path.
  bool isDirectory = false;  ///< True for folders (including "." and "..").
};

/// Lists a folder the way the Windows file search does: "." and ".." first,
/// then every entry sorted by name case-insensitively so that every machine
/// reads in the same order. Returns false (and leaves out empty) when the
/// folder cannot be opened.
bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& out);

/// The last error text of the operating system (strerror of errno).
std::string lastErrorText();

}  // namespace platform
