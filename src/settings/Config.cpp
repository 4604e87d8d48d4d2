#include "settings/Config.h"

#include "nav/AddBackslash.h"
#include "settings/IniFile.h"

namespace {

const std::string ViewType = "ViewType";
const std::string Config = "Config";
// Far larger sizes break Qt's font metrics; the print settings keep to the same bound.
constexpr int MaxFontSize = 1000; // points

} // namespace

TConfig LoadConfig(const TIniFile& ini, const TFontSetting& font) {
    TConfig c;
    c.FindMask = ini.ReadIniText(ViewType, "FindMask", "*.*");
    c.Descend = ini.ReadIniFlag(ViewType, "Descend", false);
    c.TimeFirst = ini.ReadIniFlag(ViewType, "TimeFirst", false);
    c.Logical = ini.ReadIniFlag(ViewType, "Logical", true);

    c.Font = font;
    std::string name = ini.ReadIniText(Config, "FontName", font.Name);
    if (!name.empty()) {
        if (name.size() > 31)
            name.resize(31);
        c.Font.Name = name;
    }
    int size = ini.ReadIniInt(Config, "FontSize", font.Size);
    if (size >= 1 && size <= MaxFontSize)
        c.Font.Size = size;
    int styles = ini.ReadIniInt(Config, "FontStyles", 0);
    if (styles & 8)
        c.Font.Bold = true;
    if (styles & 4)
        c.Font.Italic = true;

    c.MemoLength = ini.ReadIniInt(Config, "Length", 64);
    c.InitPath = AddBackslash(ini.ReadIniText(Config, "InitPath", ""));
    c.NewName = ini.ReadIniText(Config, "NewName", "?Y?M?D_$.txt");
    c.Editor = ini.ReadIniText(Config, "Editor", "");
    // The bare name an earlier version wrote when it found no editor: nobody chose it.
    if (c.Editor == "xdg-open")
        c.Editor.clear();
    return c;
}

void SaveConfig(TIniFile& ini, const TConfig& c) {
    ini.WriteIniText(ViewType, "FindMask", c.FindMask);
    ini.WriteIniFlag(ViewType, "Descend", c.Descend);
    ini.WriteIniFlag(ViewType, "TimeFirst", c.TimeFirst);
    ini.WriteIniFlag(ViewType, "Logical", c.Logical);
    ini.WriteIniText(Config, "FontName", c.Font.Name);
    ini.WriteIniInt(Config, "FontSize", c.Font.Size);
    ini.WriteIniInt(Config, "FontStyles", (c.Font.Bold ? 8 : 0) + (c.Font.Italic ? 4 : 0));
    ini.WriteIniInt(Config, "Length", c.MemoLength);
    ini.WriteIniText(Config, "InitPath", c.InitPath);
    ini.WriteIniText(Config, "NewName", c.NewName);
    ini.WriteIniText(Config, "Editor", c.Editor);
}
