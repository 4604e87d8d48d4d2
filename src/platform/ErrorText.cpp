/*
 * Turns an errno value into CP932 text in two steps, from the locale's codeset to UTF-8 and from
 * there to CP932; an empty UTF-8 text selects the numbered fallback.
 */
#include "platform/ErrorText.h"

#include <cstring>
#include <iconv.h>
#include <langinfo.h>

#include "platform/Cp932.h"

namespace {

// The locale's text in UTF-8; empty when it can't be converted.
std::string LocaleToUtf8(const std::string& text) {
    const char* codeset = nl_langinfo(CODESET);
    if (IsAscii(text) || std::strcmp(codeset, "UTF-8") == 0)
        return text;
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // UTF-8 needs at most four bytes a character, so 10 bytes of text get room for 48.
    std::string out(4 * text.size() + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const bool whole = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return whole ? out : std::string();
}

} // namespace

std::string SystemErrorText(int error) {
    char buffer[256];
    // GNU strerror_r may return a string of its own and leave buffer unused, so only its result is
    // read.
    const std::string text = LocaleToUtf8(strerror_r(error, buffer, sizeof buffer));
    if (text.empty())
        return Sjis("エラー ") + std::to_string(error);
    return Utf8ToCp932(text);
}

std::string FailureMessage(const std::string& what, const std::string& file, int error) {
    return what + "\r" + file + "\r" + SystemErrorText(error);
}
