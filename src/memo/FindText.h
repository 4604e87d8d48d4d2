#pragma once
#include <string>
#include <string_view>

// A text looked for in file names and memos: as typed (CP932) for names and Shift-JIS texts, and
// converted for UTF-8 texts. ASCII letters match in either case; a double-byte character matches
// only itself, and a match in CP932 starts on a character of the text, never on a trail byte.
class TFindText {
public:
    explicit TFindText(std::string_view typed);

    bool Empty() const { return Cp932.empty(); }
    // True when the CP932 text (a name, a Shift-JIS text) holds it.
    bool InCp932(std::string_view text) const;
    // True when the UTF-8 text holds it.
    bool InUtf8(std::string_view text) const;
    // True when a file's text holds it, as the memo reads the text: start is the file's first
    // bytes (at least its first MiB, or all of it), UTF-8 or Shift-JIS as the memo decides,
    // without its tags when skipTags, up to an end-of-text mark.
    bool InFileText(std::string_view start, bool skipTags) const;

private:
    std::string Cp932;      // ASCII letters of single-byte characters in lower case
    std::string Cp932Loose; // every byte 'A'..'Z' in lower case: finds where to look closer
    std::string Utf8;       // ASCII letters in lower case
    bool Letters = false;   // the text has an ASCII letter
};
