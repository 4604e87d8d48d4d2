#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

// A failed settings write; the text is "%s に書き込めません" with the file's full path (CP932).
class EIniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file in the private-profile format, read and written by this object itself: sections
// and keys matched without regard to case, blanks around values dropped, one pair of enclosing
// quotes dropped, values cut to 1023 bytes. Keeps no copy of the file: every read and every write
// goes to the file at once, or, in a batch, every write of the batch at its end. A write keeps
// every other line of the file as it was and replaces the file atomically. CP932; lines end in
// CR LF, LF or CR alone, new lines get CR LF. A file that starts with a byte-order mark (UTF-8,
// UTF-16 of either byte order) is read and written in that encoding, its mark kept.
class TIniFile {
public:
    // path is the file's DOS path, shown in the write error. When it names nothing and one file of
    // its folder bears its name in other letter case, that file is the settings file. makeFolder:
    // the first write makes the file's folder (and those above it) when missing, mode 0700.
    // temporary: where a write waits until it replaces the file (TAtomicFile).
    explicit TIniFile(TDosPath path, bool makeFolder = false,
                      TTemporary temporary = TTemporary::UnnamedWherePossible);

    const TDosPath& FileName() const { return Path; }
    // From here the file is left alone: reads give the defaults and writes go nowhere (a file the
    // user must not take settings from).
    void Detach() { Detached = true; }

    std::string ReadIniText(const std::string& section, const std::string& key,
                            const std::string& def) const;
    int ReadIniInt(const std::string& section, const std::string& key, int def) const;
    bool ReadIniFlag(const std::string& section, const std::string& key, bool def) const;

    // Raise EIniWriteError when the file can't be written, and for a value holding CR or LF.
    void WriteIniText(const std::string& section, const std::string& key, const std::string& value);
    void WriteIniInt(const std::string& section, const std::string& key, int value);
    void WriteIniFlag(const std::string& section, const std::string& key, bool value);

    // From here the writes are collected, each checked as a single write is, until CommitBatch;
    // reads still see the file as it is.
    void BeginBatch();
    // Puts every collected write into the file in one replacement. Raises EIniWriteError once when
    // a value was refused (only it is left out) or the file can't be written (then none is).
    void CommitBatch();

private:
    struct TWrite {
        std::string Section, Key, Value;
    };

    EIniWriteError WriteError() const;
    bool Apply(const std::vector<TWrite>& writes) const;

    TDosPath Path;
    TNativePath NativePath;
    bool MakeFolder = false;
    TTemporary Temporary;
    bool Detached = false;
    bool Batching = false;
    bool BatchRefused = false;
    std::vector<TWrite> Pending;
};

// What the user is told when the settings file lies in a folder that is not theirs (CP932).
std::string NotOwnSettingsMessage(const TDosPath& file);

// The settings' integer text rule: leading spaces, then an optional sign and decimal digits within
// the signed 32-bit range, or "$" (no sign) and one to eight hexadecimal digits taken as 32 bits;
// nothing may follow. False when the text is no integer.
bool TryStrToInt(std::string_view text, int& value);

// The ReadIniInt rule on a value already read: "0x"/"0X" before a longer value reads as "$".
int IniValueToInt(std::string_view value, int def);
