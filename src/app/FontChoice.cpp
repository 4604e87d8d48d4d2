#include "app/FontChoice.h"

#include <QFontInfo>
#include <QStringList>

namespace {

// The name that family stands in for, or empty when it stands in for none.
QString StoodInFor(const QString& family) {
    for (const QString& name : QFont::substitutions())
        if (QFont::substitutes(name).contains(family, Qt::CaseInsensitive))
            return name;
    return {};
}

} // namespace

QFont ShownFont(const QFont& font) {
    QFont shown = font;
    shown.setFamily(QFontInfo(font).family());
    return shown;
}

QFont KeptFont(const QFont& current, const QFont& chosen) {
    QFont kept = chosen;
    QString family = chosen.family();
    QString standIn = StoodInFor(family);
    if (family.compare(QFontInfo(current).family(), Qt::CaseInsensitive) == 0)
        kept.setFamily(current.family());
    else if (!standIn.isEmpty())
        kept.setFamily(standIn);
    // Family, size and styles describe the font, as the settings keep it.
    kept.setStyleName({});
    return kept;
}
