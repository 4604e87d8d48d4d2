#pragma once

class TIniFile;

// The window's rectangle and the grid's borders as the section "Window" keeps them: the restored
// frame's top-left corner, the window's own size, the grid's left edge and its first two columns'
// widths.
struct TWindowPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int GridLeft = 0;
    int NameWidth = 0;
    int InfoWidth = 0;
};

// Reads the section in its order, each default made from the values before it and from current
// (the window as created): Left and Top centre it on the screen, Right and Bottom keep its size,
// the borders keep the grid's. Nothing is range-tested; sums that would overflow are held at the
// limit.
TWindowPlacement LoadWindowSettings(const TIniFile& ini, int screenWidth, int screenHeight,
                                    const TWindowPlacement& current);

// Writes the edges of the restored rectangle (Right and Bottom are edges, not sizes) and the
// grid's left edge and column widths.
void SaveWindowSettings(TIniFile& ini, const TWindowPlacement& restored);

// The place the file holds (Left and Top, centred on the screen when missing) put into placement,
// for a window whose place is not the program's to know.
void KeepSavedPlace(const TIniFile& ini, int screenWidth, int screenHeight,
                    TWindowPlacement& placement);
