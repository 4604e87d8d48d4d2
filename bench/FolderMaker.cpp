/*
 * Writes folders of made-up text files whose content, size and time all come from a hash of index
 * and tag. Fill calls Make for each index; Make draws its choices from different bits of one key,
 * has Text build the content and Write store it. Nothing random or clock-based enters, so a later
 * Make with the same arguments repeats the file.
 */
#include "FolderMaker.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp932.h"

namespace {

constexpr int64_t Year2000 = 946684800;
constexpr int64_t TwentyFiveYears = 25LL * 365 * 86400;

// Mix maps different inputs to different outputs, so within a tag no two indexes share a key.
uint64_t Key(int i, const std::string& tag) {
    uint64_t h = 1469598103934665603ULL;
    for (char c : tag)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return Mix(h ^ static_cast<uint64_t>(i));
}

// At most size bytes of UTF-8, cut between characters as a real file ends.
std::string Utf8Prefix(const std::string& utf8, size_t size) {
    if (utf8.size() <= size)
        return utf8;
    // utf8[size] is the first byte cut off. If it continues a character, step back to that
    // character's lead byte: a three-byte character at 127 .. 129 with size 128 leaves 127 bytes.
    while (size > 0 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80)
        --size;
    return utf8.substr(0, size);
}

} // namespace

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// The order matters: Text begins with one of the first three lines and counts on the length of the
// third.
TFolderMaker::TFolderMaker() {
    for (const char* utf8 :
         {"今日は晴れ。午後から会議、資料を準備すること。",
          "買い物：牛乳、卵、パン、りんご、コーヒー豆",
          "Meeting notes: budget review, schedule for next quarter, action items",
          "ﾒﾓ: ﾃﾞｰﾀﾍﾞｰｽの移行手順を確認する", "読書記録　第三章まで読了。次回は第四章から。",
          "TODO: fix the printer driver; call the office about invoice 1234",
          "<html><head><title>メモ</title></head><body><p>来週の予定</p>",
          "\t電話番号　０３−１２３４−５６７８（代表）", "", "   indented line with    spaces"})
        Lines.push_back(Utf8ToCp932(utf8));
}

std::string TFolderMaker::Name(int i, const std::string& tag) {
    static const char* const Patterns[] = {"%smemo%06d.txt", "%sメモ%05d.txt", "%s日記_%05d.htm",
                                           "%sﾒﾓ%05d.TXT", "%sNote-%05d 覚え書き.txt"};
    // The index picks the pattern and is also printed, so 7 gives pattern 2 and the number 00007.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, Patterns[i % 5], tag.c_str(), i);
    return buffer;
}

std::string TFolderMaker::Text(uint64_t key, size_t size) const {
    std::string text;
    // Two lines on the first one, so that every memo is full.
    text += Lines[key % 3] + " " + Lines[(key >> 8) % Lines.size()] + " " + Lines[2];
    // Even an empty line adds its two-byte line break, so the loop ends.
    for (uint64_t k = key; text.size() < size; k = Mix(k))
        text += "\r\n" + Lines[k % Lines.size()];
    text.resize(size);
    return text;
}

bool TFolderMaker::Make(const std::string& path, int i, const std::string& tag) {
    const uint64_t key = Key(i, tag);
    // The remainder is 0 .. 3968, which gives 128 .. 4096 bytes.
    const size_t size = 128 + key % (4096 - 128 + 1);
    std::string text = Text(key >> 12, size);
    // About one file in ten becomes UTF-8. Japanese text grows in the conversion, so it is cut to
    // size again.
    if ((key >> 20) % 10 == 0)
        text = Utf8Prefix(Cp932ToUtf8(text), size);
    return Write(path, text, Year2000 + static_cast<int64_t>((key >> 24) % TwentyFiveYears));
}

bool TFolderMaker::Write(const std::string& path, const std::string& content, int64_t mtime) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure.
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // The time is set after the write, which would otherwise move it to now.
    const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    ok = futimens(fd, times) == 0 && ok;
    return close(fd) == 0 && ok;
}

bool TFolderMaker::Fill(const std::string& dir, int count, const std::string& tag) {
    // The result is not needed: the folder may exist already, and if it can't be made, opening the
    // first file fails.
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < count; ++i)
        if (!Make(dir + "/" + Name(i, tag), i, tag))
            return false;
    return true;
}

bool RemoveFolder(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool ok = true;
    // Skipping directories passes over "." and ".."; a real subfolder stays and makes rmdir fail.
    while (const dirent* e = readdir(d))
        if (e->d_type != DT_DIR)
            ok = unlinkat(dirfd(d), e->d_name, 0) == 0 && ok;
    closedir(d);
    return rmdir(dir.c_str()) == 0 && ok;
}
