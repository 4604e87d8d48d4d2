#include "app/AppIcon.h"

#include <QtCore/qglobal.h>

static void InitIconResource() {
    Q_INIT_RESOURCE(vellitor);
}

QPixmap AppIconPixmap() {
    InitIconResource(); // the resource lives in a static library
    static const QPixmap pixmap(":/vellitor.xpm");
    return pixmap;
}

QIcon AppIcon() {
    return QIcon(AppIconPixmap());
}
