#pragma once
#include <string>
#include <string_view>

// A number as an input method types it: CP932 text with its full-width digits "０".."９" and
// minus "－" made the ASCII ones they are, everything else kept.
std::string NarrowDigits(std::string_view text);
