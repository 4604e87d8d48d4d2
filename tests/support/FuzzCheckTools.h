#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads fields from fuzz input; past its end every read gives zero or nothing, so any input is a
// valid one.
class TFuzzInput {
public:
    explicit TFuzzInput(std::string_view data) : Data(data) {}

    unsigned char Byte();
    uint32_t Word(); // four bytes, little-endian
    // A length byte, then at most that many bytes (and at most max).
    std::string_view Field(size_t max);
    // What is left, at most max bytes.
    std::string_view Rest(size_t max);

private:
    std::string_view Data;
};

// Collects the first property that failed.
class TPropertyCheck {
public:
    void That(bool ok, const std::string& what);
    void Equal(std::string_view got, std::string_view want, const std::string& what);
    bool Failed() const { return !Failure.empty(); }
    const std::string& Result() const { return Failure; }

private:
    std::string Failure;
};

// Bytes as C-style escapes, for messages.
std::string Escaped(std::string_view bytes);

// The characters of a CP932 text: a lead byte and the byte after it are one, any other byte is
// one. Offsets of their first bytes.
std::vector<size_t> Cp932CharStarts(std::string_view s);
// True when the text ends in a lead byte with nothing after it.
bool EndsInLoneLead(std::string_view s);
// True when a lead byte has no trail byte after it.
bool HasLoneLead(std::string_view s);

// Small file helpers on native paths; false on any failure.
bool WriteNativeFile(const std::string& path, std::string_view bytes);
bool SameInode(const std::string& a, const std::string& b);
// Removes a folder and everything in it, if it exists.
void RemoveNativeTree(const std::string& path);
// The native folder drive C: maps to.
std::string FuzzRootNative();
