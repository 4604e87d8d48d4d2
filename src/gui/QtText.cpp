/*
 * Carries text between CP932 or native file names and Qt strings, with UTF-8 as the step between.
 */
#include "gui/QtText.h"

#include "platform/Cp932.h"
#include "platform/DosPath.h"

QString ToQt(const std::string& cp932) {
    // ASCII bytes mean the same in Latin-1, so they need no conversion.
    if (IsAscii(cp932))
        return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    return QString::fromStdString(Cp932ToUtf8(cp932));
}

std::string FromQt(const QString& text) {
    return Utf8ToCp932(text.toStdString());
}

QString NativeNameToQt(const std::string& nativeName) {
    return QString::fromStdString(NativeNameToShownUtf8(nativeName));
}
