#pragma once
// Folder scans used by the loaders that read every file of a folder.
#include <string>
#include <vector>

/// For every entry of folder ("." and ".." included, in listing order) echoes the
/// name to standard output, then adds the name minus the last N characters for
/// the first extension (length N) found anywhere in it. A folder that cannot be
/// opened reports the system error to standard error and adds nothing.
void listFilesWithExtensions(std::vector<std::string>& out, const std::string& folder,
                             const std::vector<std::string>& extensions);

/// Appends every sub-folder of path (which ends with "/"), depth-first with each
/// folder after its own sub-folders, skipping names that begin with ".". A folder
/// that cannot be opened reports "Couldn't open the directory <path>" to standard error.
void listDirectoriesRecursive(std::vector<std::string>& out, const std::string& path, int depth);
