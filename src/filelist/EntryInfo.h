#pragma once
#include <cstdint>
#include <string>

#include "platform/FileSearch.h"

// The 26-byte info text: size (6), date (10), time (8).
std::string FormatFileSize(int64_t size);
std::string FormatFileDate(uint32_t packed);
std::string FormatFileTime(uint32_t packed);
std::string FormatEntryInfo(int64_t size, uint32_t packed, bool timeFirst);
std::string FormatEntryInfo(const TFoundFile& found, bool timeFirst);

// True when the two would show the same info text: every size the text shows as asterisks is
// one, and every bit of the packed time is shown.
bool SameEntryInfo(int64_t sizeA, uint32_t packedA, int64_t sizeB, uint32_t packedB);

// Converts an info text from the other layout into the one timeFirst selects.
std::string SwapInfoOrder(const std::string& info, bool timeFirst);
