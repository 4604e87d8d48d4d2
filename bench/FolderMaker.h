#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Generated folders of memo files: short Japanese and ASCII names, sizes from 128 bytes to 4 KiB,
// modification times spread over 25 years, mostly Shift-JIS text with some UTF-8. File i of a tag
// is a pure function of i and the tag, so a file can be made again exactly as it was.
class TFolderMaker {
public:
    TFolderMaker();

    // The native (UTF-8) name of file i; the tag keeps sets of names apart.
    static std::string Name(int i, const std::string& tag);
    // Writes files 0 .. count-1 of the tag into dir (made when missing).
    bool Fill(const std::string& dir, int count, const std::string& tag);
    // Writes file i of the tag at path.
    bool Make(const std::string& path, int i, const std::string& tag);
    // Writes content with the given modification time.
    static bool Write(const std::string& path, const std::string& content, int64_t mtime);
    // Text of the given size whose first line is long enough to fill a 64-byte memo.
    std::string Text(uint64_t key, size_t size) const;

private:
    std::vector<std::string> Lines; // CP932
};

// Removes a generated folder: its files, then itself.
bool RemoveFolder(const std::string& dir);

// A well-mixed 64-bit hash (splitmix64).
uint64_t Mix(uint64_t x);
