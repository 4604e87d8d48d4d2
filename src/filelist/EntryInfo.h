#pragma once
#include <cstdint>
#include <string>

#include "platform/FileSearch.h"

// The 26-byte info text: size (6), date (10), time (8).
std::string FormatFileSize(int64_t size);
std::string FormatFileDate(uint32_t packed);
std::string FormatFileTime(uint32_t packed);
std::string FormatEntryInfo(const TFoundFile& found, bool timeFirst);

// Converts an info text from the other layout into the one timeFirst selects.
std::string SwapInfoOrder(const std::string& info, bool timeFirst);
