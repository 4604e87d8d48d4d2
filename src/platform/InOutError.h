#pragma once
#include <stdexcept>
#include <string>

// An input/output error, numbered as DOS numbers them (2 file not found, 3 path not found, 5 access
// denied, 15 invalid drive, 21 drive not ready, ...). Its text is "I/O エラー" and the number
// (CP932).
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return Code; }

    // The DOS number of an errno value.
    static int FromErrno(int err);

private:
    int Code;
};
