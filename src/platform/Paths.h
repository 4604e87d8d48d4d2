#pragma once
#include <string>
#include <string_view>
#include <utility>

// The two kinds of path the program handles. A DOS path ("C:\MEMO\980315_a.txt") is program text
// in CP932: what is shown, compared and joined to listed names. A native path is the bytes the
// kernel takes. Two native names can share one DOS form, so a DOS path is no way back to a file;
// each kind has a type of its own, so that handing one where the other belongs fails to compile.
template <class TKind> class TPath {
public:
    TPath() = default;
    explicit TPath(std::string text) : Text(std::move(text)) {}

    const std::string& Str() const { return Text; }
    const char* CStr() const { return Text.c_str(); }
    bool Empty() const { return Text.empty(); }
    bool operator==(const TPath&) const = default;

private:
    std::string Text;
};

struct TDosKind;
struct TNativeKind;
using TDosPath = TPath<TDosKind>;
using TNativePath = TPath<TNativeKind>;

// A DOS path followed by more of its text: a directory ending in a backslash and a listed name.
inline TDosPath operator+(const TDosPath& dir, std::string_view name) {
    return TDosPath(dir.Str() + std::string(name));
}
