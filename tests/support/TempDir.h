#pragma once
#include <cstdint>
#include <string>

// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it on
// destruction. Relative names use '/' and native (UTF-8 or raw) bytes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // Native path of the folder, without a final '/'.
    const std::string& Path() const { return Root; }
    // Native path of relName inside the folder.
    std::string Join(const std::string& relName) const { return Root + "/" + relName; }

    // Each helper reports a failure to the running test and returns false.
    bool Write(const std::string& relName, const std::string& bytes) const;
    bool MakeDir(const std::string& relName) const;
    bool SetMTime(const std::string& relName, int64_t unixSeconds) const;

private:
    std::string Root;
};
