#pragma once
#include <string>

// The system's own words for an error number (an errno value), in the language and with the
// characters of the user's locale, as CP932 text ("エラー" and the number where the words can't be
// converted).
std::string SystemErrorText(int error);

// A failure's message: its own text, then the file it was about and the system's words for the
// error number below (CP932, lines parted by "\r").
std::string FailureMessage(const std::string& what, const std::string& file, int error);
