/*
 * Moves the settings of two sections between the settings file and TSettings. Loading reads one
 * key at a time and hands the value to its setter, with the fallback for a missing key given on
 * the spot; the font instead falls back on the one already held. Saving writes the same keys from
 * the values held, so a key added to one function needs its twin in the other.
 */
#include "settings/Config.h"

#include "platform/AddBackslash.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {

const std::string ViewType = "ViewType";
const std::string Config = "Config";

TFontSetting LoadFont(const TIniFile& ini, const TFontSetting& current) {
    TFontSetting f = current;
    f.Name = ini.ReadIniText(Config, "FontName", current.Name);
    if (f.Name.size() > TSettings::MaxFontName)
        f.Name.resize(TSettings::MaxFontName);
    // A missing or non-numeric size reads as the current one; a number out of range leaves the
    // copied size.
    const int size = ini.ReadIniInt(Config, "FontSize", current.Size);
    if (size >= 1 && size <= TSettings::MaxFontSize)
        f.Size = size;
    // 12 sets both styles. A clear bit turns nothing off: a style the current font has stays on.
    int styles = ini.ReadIniInt(Config, "FontStyles", 0);
    if (styles & 8)
        f.Bold = true;
    if (styles & 4)
        f.Italic = true;
    return f;
}

} // namespace

void LoadConfig(const TIniFile& ini, TSettings& s) {
    s.SetFindMask(ini.ReadIniText(ViewType, "FindMask", "*.*"));
    // Flags are read as numbers: 0 is false, any other true, and text that is no number gives the
    // default.
    s.SetDescend(ini.ReadIniFlag(ViewType, "Descend", false));
    s.SetTimeFirst(ini.ReadIniFlag(ViewType, "TimeFirst", false));
    s.SetLogical(ini.ReadIniFlag(ViewType, "Logical", true));
    s.SetFont(LoadFont(ini, s.Font()));
    s.SetMemoLength(ini.ReadIniInt(Config, "Length", 64));
    s.SetInitPath(AddBackslash(ini.ReadIniText(Config, "InitPath", "")));
    s.SetNewName(ini.ReadIniText(Config, "NewName", "?Y?M?D_$.txt"));
    std::string editor = ini.ReadIniText(Config, "Editor", "");
    // The bare name an earlier version wrote when it found no editor: nobody chose it.
    if (editor == "xdg-open")
        editor.clear();
    s.SetEditor(std::move(editor));
}

void SaveConfig(TIniFile& ini, const TSettings& s) {
    const TConfig& c = s.Values();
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
