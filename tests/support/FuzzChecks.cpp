/*
 * Holds the table that ties fuzz target names to their checks, and the helpers those checks share.
 * TFuzzInput cuts the raw bytes into fields by consuming a view from the front, so the order of
 * the reads defines the input format. TPropertyCheck gathers the verdict as text, where empty
 * means success. The rest splits CP932 text into characters and handles files on native paths.
 */
#include "support/FuzzChecks.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteClass.h"
#include "platform/DosPath.h"
#include "support/FuzzCheckTools.h"

const TFuzzCheck FuzzChecks[] = {
    {"ini", CheckIniFile}, {"iniint", CheckIniInt},
    {"memo", CheckMemo},   {"nametemplate", CheckNameTemplate},
    {"cp932", CheckCp932}, {"dospath", CheckDosPath},
    {"mask", CheckMask},   {"infotext", CheckInfoText},
};
// Counted here, where the array's size is known; the header declares it without a bound.
const int FuzzCheckCount = static_cast<int>(sizeof FuzzChecks / sizeof FuzzChecks[0]);

const TFuzzCheck* FindFuzzCheck(std::string_view name) {
    for (const TFuzzCheck& check : FuzzChecks)
        if (name == check.Name)
            return &check;
    return nullptr;
}

unsigned char TFuzzInput::Byte() {
    if (Data.empty())
        return 0;
    const auto c = static_cast<unsigned char>(Data.front());
    Data.remove_prefix(1);
    return c;
}

// Missing bytes count as zero: with just 01 02 left the result is 0x0201, or 513.
uint32_t TFuzzInput::Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= static_cast<uint32_t>(Byte()) << (8 * i);
    return w;
}

std::string_view TFuzzInput::Field(size_t max) {
    // The braced list is evaluated left to right, so Data.size() no longer includes the length
    // byte. For the bytes 05 'a' 'b' and max 40 this is min(5, 40, 2), and the field is "ab".
    const size_t n = std::min({static_cast<size_t>(Byte()), max, Data.size()});
    std::string_view field = Data.substr(0, n);
    Data.remove_prefix(n);
    return field;
}

std::string_view TFuzzInput::Rest(size_t max) {
    std::string_view rest = Data.substr(0, std::min(max, Data.size()));
    Data.remove_prefix(rest.size());
    return rest;
}

// Later failures are dropped, as they often follow from the first. An empty what would leave the
// failure unrecorded.
void TPropertyCheck::That(bool ok, const std::string& what) {
    if (!ok && Failure.empty())
        Failure = what;
}

void TPropertyCheck::Equal(std::string_view got, std::string_view want, const std::string& what) {
    That(got == want, what + ": got \"" + Escaped(got) + "\", want \"" + Escaped(want) + "\"");
}

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        // Through a signed char, bytes from 0x80 up would be negative and print as more than two
        // digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::vector<size_t> Cp932CharStarts(std::string_view s) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        // The second byte is not tested for being a valid trail byte, unlike in HasLoneLead. A
        // lead byte at the very end counts as one character.
        i += IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return starts;
}

bool EndsInLoneLead(std::string_view s) {
    const std::vector<size_t> starts = Cp932CharStarts(s);
    // Testing the last byte alone would be wrong, because a trail byte can also lie in the lead
    // range. After two lead bytes the last start is 0, not 1, so the answer is false.
    return !starts.empty() && starts.back() == s.size() - 1 &&
           IsLeadByte(static_cast<unsigned char>(s.back()));
}

bool HasLoneLead(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsLeadByte(static_cast<unsigned char>(s[i])))
            continue;
        if (i + 1 >= s.size() || !IsTrailByte(static_cast<unsigned char>(s[i + 1])))
            return true;
        // Steps over the trail byte so that it isn't taken for a lead itself.
        ++i;
    }
    return false;
}

bool WriteNativeFile(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

bool SameInode(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Inode numbers are unique only within one file system, hence the device check. stat follows
    // links, so a link matches its target.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void RemoveNativeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string FuzzRootNative() {
    for (const TDriveEntry& drive : DriveTable())
        if (drive.Letter == 'C')
            return drive.Root;
    // Without a drive C: the result is empty, which callers must not use as a folder.
    return std::string();
}
