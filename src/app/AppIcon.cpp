#include "app/AppIcon.h"

#include <QtCore/qglobal.h>

static void InitIconResource() {
    Q_INIT_RESOURCE(vellitor);
}

namespace {

// Each pixel of the picture made a square of pixels: sharp at whole multiples.
QPixmap Enlarged(const QPixmap& picture, int size) {
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

QPixmap AppIconPixmap() {
    InitIconResource(); // the resource lives in a static library
    static const QPixmap pixmap(":/vellitor.xpm");
    return pixmap;
}

// The sizes the desktop asks for: the small ones are pictures of their own, fitted to their
// pixels; the large ones are whole multiples of the 24- and 32-pixel pictures.
QIcon AppIcon() {
    InitIconResource();
    static const QIcon icon = [] {
        QIcon sizes;
        for (int small : {16, 22, 24})
            sizes.addPixmap(QPixmap(QStringLiteral(":/vellitor-%1.xpm").arg(small)));
        sizes.addPixmap(Enlarged(QPixmap(QStringLiteral(":/vellitor-24.xpm")), 48));
        const QPixmap picture = AppIconPixmap();
        sizes.addPixmap(picture);
        for (int large : {64, 128, 256})
            sizes.addPixmap(Enlarged(picture, large));
        return sizes;
    }();
    return icon;
}
