#pragma once
#include <stdexcept>
#include <string>

// A list output that failed: the export file can't be created or written, or the print job can't be
// started. The text (CP932) names what failed, e.g. "C:\MEMO\list.txt に書き込めません".
class EOutputError : public std::runtime_error {
public:
    explicit EOutputError(const std::string& text, int error = 0)
        : std::runtime_error(text), Error(error) {}
    // The error number of the call that failed; 0 when there is none (a print job).
    int ErrorNumber() const { return Error; }

private:
    int Error;
};
