#pragma once
#include <QString>
#include <string>

// The widget boundary: program text is CP932, Qt takes UTF-16.
QString ToQt(const std::string& cp932);
std::string FromQt(const QString& text);
// A native file name as the window shows it (NativeNameToShownUtf8).
QString NativeNameToQt(const std::string& nativeName);
