/*
 * Turns a file's size and packed time into fixed-width text, and tells whether two files would
 * show the same text. The Put helpers write into a buffer the caller has sized; the formatters
 * create it full of spaces, so gaps between fields need no writing. Since the widths never vary,
 * SwapInfoOrder can change the layout by cutting at fixed columns.
 */
#include "filelist/EntryInfo.h"

#include <cstring>

namespace {

constexpr std::size_t InfoLength = 26;
constexpr std::size_t SizeLength = 6;
constexpr std::size_t DateLength = 10;
constexpr std::size_t TimeLength = 8;

// Fields are written in place: a listing formats one info text per file, and building each from
// small temporaries cost more than reading the directory.
void PutDigits(char* p, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

bool ShowsAsterisks(int64_t size) {
    // 99,999 fills all six columns; 100,000 would need a seventh.
    return size < 0 || size > 99999;
}

void PutSize(char* p, int64_t size) {
    if (ShowsAsterisks(size)) {
        std::memcpy(p, "******", SizeLength);
        return;
    }
    std::memset(p, ' ', SizeLength);
    char* q = p + SizeLength;
    auto v = static_cast<unsigned>(size);
    // Fills from the right and runs at least once, so 0 shows as "0" and 1234 as " 1,234".
    for (int digits = 0; digits == 0 || v > 0; ++digits) {
        if (digits == 3)
            *--q = ',';
        *--q = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

void PutDate(char* p, uint32_t packed) {
    // The top seven bits count years from 1980: 0x5A210000 holds 45, 1 and 1, giving 2025-01-01.
    PutDigits(p, 1980 + (packed >> 25), 4);
    p[4] = '-';
    PutDigits(p + 5, (packed >> 21) & 0x0F, 2);
    p[7] = '-';
    PutDigits(p + 8, (packed >> 16) & 0x1F, 2);
}

void PutTime(char* p, uint32_t packed) {
    PutDigits(p, (packed >> 11) & 0x1F, 2);
    p[2] = ':';
    PutDigits(p + 3, (packed >> 5) & 0x3F, 2);
    p[5] = ':';
    // Seconds are stored in steps of two, so a stored 29 shows as 58.
    PutDigits(p + 6, 2 * (packed & 0x1F), 2);
}

} // namespace

std::string FormatFileSize(int64_t size) {
    std::string field(SizeLength, ' ');
    PutSize(field.data(), size);
    return field;
}

std::string FormatFileDate(uint32_t packed) {
    std::string field(DateLength, ' ');
    PutDate(field.data(), packed);
    return field;
}

std::string FormatFileTime(uint32_t packed) {
    std::string field(TimeLength, ' ');
    PutTime(field.data(), packed);
    return field;
}

std::string FormatEntryInfo(int64_t size, uint32_t packed, bool timeFirst) {
    std::string info(InfoLength, ' ');
    char* p = info.data();
    if (timeFirst) {
        PutDate(p, packed);
        PutTime(p + DateLength + 1, packed);
        PutSize(p + DateLength + TimeLength + 2, size);
    } else {
        PutSize(p, size);
        PutDate(p + SizeLength + 1, packed);
        PutTime(p + SizeLength + DateLength + 2, packed);
    }
    return info;
}

std::string FormatEntryInfo(const TFoundFile& found, bool timeFirst) {
    return FormatEntryInfo(found.Size, found.Time, timeFirst);
}

bool SameEntryInfo(int64_t sizeA, uint32_t packedA, int64_t sizeB, uint32_t packedB) {
    if (packedA != packedB)
        return false;
    // Sizes 100000 and 200000 differ but both show asterisks, so they count as the same.
    return sizeA == sizeB || (ShowsAsterisks(sizeA) && ShowsAsterisks(sizeB));
}

std::string SwapInfoOrder(const std::string& info, bool timeFirst) {
    // A text of another length was not made by FormatEntryInfo; cutting it would go out of range.
    if (info.size() != InfoLength)
        return info;
    // The incoming text has its size in columns 0 to 5, with date and time from 7.
    if (timeFirst)
        return info.substr(7, 19) + " " + info.substr(0, 6);
    return info.substr(20, 6) + " " + info.substr(0, 19);
}
