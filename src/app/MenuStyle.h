#pragma once
#include <QProxyStyle>

// The menus' style, with each item as wide as the style draws it: the style draws an item's check
// column as wide as four fifths of the item's height, but sizes the item for the column's least
// width, so at a large font the widest item's text was cut in the middle, its access letter with
// it.
class TMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};
