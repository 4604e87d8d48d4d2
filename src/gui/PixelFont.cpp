/*
 * Makes fonts and labels from UTF-8 text, with sizes and places in pixels.
 */
#include "gui/PixelFont.h"

#include <QLabel>

QFont PixelFont(const char* family, int pixels, bool bold) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A given parent owns the label and deletes it.
QLabel* CentredLabel(QWidget* parent, const char* text, QRect bounds) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(bounds);
    return label;
}
