#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The characters of a UTF-8 text that its CP932 form can't give back as written: those CP932
// lacks (they become "・") and those it takes for a look-alike. In the CP932 text the memo rules
// read, each of them stands as a mark, a double-byte code of the user-defined area (lead bytes
// 0xF0-0xF9) in place of its own CP932 form, which is two bytes too; so lengths, blanks and cuts
// come out as for that form. Afterwards every mark in the memo gets its CP932 form back, and the
// window's copy of the memo gets the character as written.
class TWrittenChars {
public:
    // The CP932 form of whole UTF-8 characters, with the marks in it.
    std::string ToCp932(std::string_view utf8);
    // Puts the CP932 forms back in place of the marks in memo; returns the memo in UTF-8 with the
    // characters as written when it held a mark, else an empty text (the memo shows it all).
    std::string Restore(std::string& memo) const;

private:
    struct TChar {
        std::string Utf8;
        std::string Cp932;
        bool Differs; // the CP932 form shows another character (a code of the area does not)
    };
    void AppendChar(std::string_view utf8, std::string& out);

    std::vector<TChar> Chars; // by mark
    std::unordered_map<std::string, unsigned> Marks;
};
