#pragma once
#include <string>

// The system's own words for an error number (an errno value), in the language and with the
// characters of the user's locale, as CP932 text ("エラー" and the number where the words can't be
// converted).
std::string SystemErrorText(int error);
