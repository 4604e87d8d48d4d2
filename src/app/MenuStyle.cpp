#include "app/MenuStyle.h"

#include <QStyleOptionMenuItem>
#include <algorithm>

namespace {

// The check column's least width at 96 dots per inch, as the style sizes an item.
constexpr int LeastCheckColumn = 21;

} // namespace

// Beyond the check column, the room the style leaves for the text still falls short by a few
// pixels from 18 points on: half the item's height more keeps every item whole up to 24 points.
QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item || item->menuItemType == QStyleOptionMenuItem::Separator)
        return result;
    const int sized = std::max(item->maxIconWidth, LeastCheckColumn);
    const int drawn = static_cast<int>(result.height() * 0.79);
    result.rwidth() += std::max(0, drawn - sized) + result.height() / 2;
    return result;
}
