#pragma once
#include <QFont>

#include "settings/Config.h"

// The settings name fonts that may exist only on Windows ("ＭＳ 明朝"); a stand-in installed here
// draws them. The font dialog lists only installed families, so it is given the
// stand-in, and what it gives back is named again as the settings name it.

// Makes the stand-ins draw the names they stand in for.
void InsertFontStandIns();

// The font as the user sees it: the family that draws it, its size and styles.
QFont ShownFont(const QFont& font);

// The font to keep when the font dialog gave chosen while current was in use: a stand-in goes
// back to the name it stands in for, so an unchanged choice changes nothing.
QFont KeptFont(const QFont& current, const QFont& chosen);

// The font as the settings keep it: family, size in points, bold and italic.
TFontSetting FontSetting(const QFont& font);

// font with what setting holds and it lacks: the rest of it (pixel size, weight) stays.
void ApplyFontSetting(QFont& font, const TFontSetting& setting);
