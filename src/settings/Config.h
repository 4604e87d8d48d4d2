#pragma once
#include <string>

class TIniFile;
class TSettings;

// The window's font as the settings name it: family name (CP932), size in points, styles.
struct TFontSetting {
    std::string Name;
    int Size = 9;
    bool Bold = false;
    bool Italic = false;
};

// What the sections "ViewType" and "Config" hold.
struct TConfig {
    std::string FindMask = "*.*";
    bool Descend = false;
    bool TimeFirst = false;
    bool Logical = true;
    TFontSetting Font;
    int MemoLength = 64;
    std::string InitPath; // empty, or ending in a backslash
    std::string NewName = "?Y?M?D_$.txt";
    std::string Editor; // empty: none chosen
};

// Reads both sections in their order into settings. The font held is the window's font, the
// default of its keys: an empty name leaves it, a longer one is cut to 31 bytes, a size no font
// can be drawn at keeps the size, styles are only added.
void LoadConfig(const TIniFile& ini, TSettings& settings);

// Writes both sections in their order; the font's styles as 8 for bold plus 4 for italic.
void SaveConfig(TIniFile& ini, const TSettings& settings);
