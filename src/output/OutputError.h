#pragma once
#include <stdexcept>

// A list output that failed: the export file can't be created or written, or the print job can't be
// started. The text (CP932) names what failed, e.g. "C:\MEMO\list.txt に書き込めません".
class EOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
