#include "filelist/EntryInfo.h"

#include <cstdio>

namespace {

constexpr std::size_t InfoLength = 26;

std::string TwoDigits(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02u", v % 100);
    return buf;
}

} // namespace

std::string FormatFileSize(int64_t size) {
    if (size < 0 || size > 99999)
        return "******";
    std::string digits = std::to_string(size);
    if (digits.size() > 3)
        digits.insert(digits.size() - 3, 1, ',');
    return std::string(6 - digits.size(), ' ') + digits;
}

std::string FormatFileDate(uint32_t packed) {
    unsigned day = (packed >> 16) & 0x1F;
    unsigned month = (packed >> 21) & 0x0F;
    unsigned year = 1980 + (packed >> 25);
    return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

std::string FormatFileTime(uint32_t packed) {
    unsigned hours = (packed >> 11) & 0x1F;
    unsigned minutes = (packed >> 5) & 0x3F;
    unsigned seconds = 2 * (packed & 0x1F);
    return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

std::string FormatEntryInfo(const TFoundFile& found, bool timeFirst) {
    std::string size = FormatFileSize(found.Size);
    std::string stamp = FormatFileDate(found.Time) + " " + FormatFileTime(found.Time);
    return timeFirst ? stamp + " " + size : size + " " + stamp;
}

std::string SwapInfoOrder(const std::string& info, bool timeFirst) {
    // A text of another length was not made by FormatEntryInfo; cutting it would go out of range.
    if (info.size() != InfoLength)
        return info;
    if (timeFirst)
        return info.substr(7, 19) + " " + info.substr(0, 6);
    return info.substr(20, 6) + " " + info.substr(0, 19);
}
