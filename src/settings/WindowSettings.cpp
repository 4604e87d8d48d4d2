/*
 * Turns the window's rectangle and the grid's widths into integer entries of one ini section and
 * back. The file holds edges while the struct holds sizes, so loading subtracts and saving adds,
 * both through the clamped helpers. When the program can't know the window's place, KeepSavedPlace
 * goes before SaveWindowSettings, so that the right and bottom edges are made from the kept
 * corner.
 */
#include "settings/WindowSettings.h"

#include <string>

#include "settings/ClampedInt.h"
#include "settings/IniFile.h"

namespace {

const std::string Window = "Window";

} // namespace

TWindowPlacement LoadWindowSettings(const TIniFile& ini, int screenWidth, int screenHeight,
                                    const TWindowPlacement& current) {
    TWindowPlacement p;
    // A window 600 wide on a screen of 1024 gets 212; one wider than the screen gets a negative
    // default.
    p.Left = ini.ReadIniInt(Window, "Left", SubClamped(screenWidth, current.Width) / 2);
    p.Top = ini.ReadIniInt(Window, "Top", SubClamped(screenHeight, current.Height) / 2);
    // Needs p.Left already read: with Left=100 and no Right, a width of 600 gives 700 - 100 = 600.
    p.Width =
        SubClamped(ini.ReadIniInt(Window, "Right", AddClamped(p.Left, current.Width)), p.Left);
    p.Height =
        SubClamped(ini.ReadIniInt(Window, "Bottom", AddClamped(p.Top, current.Height)), p.Top);
    p.GridLeft = ini.ReadIniInt(Window, "Border", current.GridLeft);
    p.NameWidth = ini.ReadIniInt(Window, "Border1", current.NameWidth);
    p.InfoWidth = ini.ReadIniInt(Window, "Border2", current.InfoWidth);
    return p;
}

void SaveWindowSettings(TIniFile& ini, const TWindowPlacement& restored) {
    ini.WriteIniInt(Window, "Left", restored.Left);
    ini.WriteIniInt(Window, "Top", restored.Top);
    ini.WriteIniInt(Window, "Right", AddClamped(restored.Left, restored.Width));
    ini.WriteIniInt(Window, "Bottom", AddClamped(restored.Top, restored.Height));
    ini.WriteIniInt(Window, "Border", restored.GridLeft);
    ini.WriteIniInt(Window, "Border1", restored.NameWidth);
    ini.WriteIniInt(Window, "Border2", restored.InfoWidth);
}

// Reads Width and Height for the defaults, so both must be set before the call; they are left
// unchanged.
void KeepSavedPlace(const TIniFile& ini, int screenWidth, int screenHeight,
                    TWindowPlacement& placement) {
    placement.Left = ini.ReadIniInt(Window, "Left", SubClamped(screenWidth, placement.Width) / 2);
    placement.Top = ini.ReadIniInt(Window, "Top", SubClamped(screenHeight, placement.Height) / 2);
}
