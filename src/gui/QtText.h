#pragma once
#include <QString>
#include <string>

// The widget boundary: program text is CP932, Qt takes UTF-16.

// A text of the window's own, written in the source (UTF-8), for a widget.
inline QString UiText(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString ToQt(const std::string& cp932);
std::string FromQt(const QString& text);
// A native file name as the window shows it (NativeNameToShownUtf8).
QString NativeNameToQt(const std::string& nativeName);
