/*
 * Creates a uniquely named folder under /tmp with mkdtemp, keeps its path ending in a slash so
 * names append directly, and removes the whole tree on destruction; write creates missing parent
 * folders first.
 */
#pragma once
// A scratch folder under /tmp for tests that write files, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct TempDir
{
    std::string path;

    TempDir()
    {
        char pattern[] = "/tmp/nerith_anim_XXXXXX";
        path = mkdtemp(pattern);
        path += "/";
    }
    ~TempDir() { std::filesystem::remove_all(path); }

    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string file = path + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};
