#pragma once
#include <cerrno>

// The outcome of a call that can fail for a reason its caller reports or acts on: success, or the
// error number (an errno value) of what failed. The number travels in the result and never in
// errno, which any call between the failure and its reader may overwrite. Calls whose callers only
// need yes or no return bool.
class TResult {
public:
    constexpr TResult() = default; // success

    // The result an error number stands for: 0 is success.
    static constexpr TResult Of(int error) { return TResult(error); }
    // The failure of the system call that just failed; EIO when it left no number.
    static TResult LastError() { return TResult(errno != 0 ? errno : EIO); }

    constexpr int Error() const { return Number; }
    constexpr explicit operator bool() const { return Number == 0; }

private:
    constexpr explicit TResult(int error) : Number(error) {}

    int Number = 0;
};
