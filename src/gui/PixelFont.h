#pragma once
#include <QFont>
#include <QRect>

class QLabel;
class QWidget;

// The small fixed-layout windows (about box, progress window) are laid out in pixels: their fonts
// are sized in pixels too, so that every text fits its place whatever the screen's resolution.
QFont PixelFont(const char* family, int pixels, bool bold = false);

// A label centred in its bounds. It paints no background of its own, so a panel shows through.
QLabel* CentredLabel(QWidget* parent, const char* text, QRect bounds);
