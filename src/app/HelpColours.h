#pragma once
#include <QColor>
#include <QPalette>
#include <QString>

// The help's colours, fitted to the palette the viewer shows it in: the headings, notes and
// message texts keep their hue but get the lightness that reads on the palette's base, light or
// dark, and the shaded boxes and table headers are a shade of the base itself.
QString HelpColourSheet(const QPalette& palette);

// How far apart two colours stand for reading (the WCAG contrast ratio, 1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
