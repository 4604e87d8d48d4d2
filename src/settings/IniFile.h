#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

// A failed settings write; the text is "%s に書き込めません" with the file's full path (CP932).
class EIniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file in the private-profile format, read and written by this object itself: sections
// and keys matched without regard to case, blanks around values dropped, one pair of enclosing
// quotes dropped, values cut to 1023 bytes. Keeps no copy of the file: every read and every write
// goes to the file at once. A write keeps every other line of the file as it was and replaces the
// file atomically. CP932 with CRLF line ends; reading accepts LF too.
class TIniFile {
public:
    // path is the file's DOS path, shown in the write error.
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return Path; }

    std::string ReadIniText(const std::string& section, const std::string& key,
                            const std::string& def) const;
    int ReadIniInt(const std::string& section, const std::string& key, int def) const;
    bool ReadIniFlag(const std::string& section, const std::string& key, bool def) const;

    // Raise EIniWriteError when the file can't be written, and for a value holding CR or LF.
    void WriteIniText(const std::string& section, const std::string& key, const std::string& value);
    void WriteIniInt(const std::string& section, const std::string& key, int value);
    void WriteIniFlag(const std::string& section, const std::string& key, bool value);

private:
    std::string Path;
    std::string NativePath;
};

// Delphi's integer text rule: leading spaces, then an optional sign and decimal digits within the
// signed 32-bit range, or "$" and one to eight hexadecimal digits taken as 32 bits; nothing may
// follow. False when the text is no integer.
bool TryStrToInt(std::string_view text, int& value);

// The ReadIniInt rule on a value already read: "0x"/"0X" before a longer value reads as "$".
int IniValueToInt(std::string_view value, int def);
