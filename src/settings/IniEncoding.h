#pragma once
#include <string>

// How a settings file is written: CP932, the program's own text, unless it starts with a
// byte-order mark; then it stays in the encoding the mark names.
enum class TIniEncoding { Cp932, Utf8, Utf16Le, Utf16Be };

// The file as the profile parser reads it: CP932 as it is; the others as UTF-8 that starts with the
// UTF-8 mark. False when the file is UTF-16 that would not come back byte for byte (an odd length,
// a lone surrogate): such a file can be read but must not be written.
bool DecodeIniFile(const std::string& bytes, TIniEncoding& encoding, std::string& text);

// The parser's text back in the file's encoding.
std::string EncodeIniFile(const std::string& text, TIniEncoding encoding);
