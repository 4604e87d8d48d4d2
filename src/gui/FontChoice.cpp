#include "gui/FontChoice.h"

#include <QFontInfo>
#include <QStringList>

#include "gui/QtText.h"

namespace {

struct TStandIn {
    const char* Name;
    QStringList Families;
};

// The design fonts exist on Windows only; IPA's fonts have their metrics (IPAMincho is fixed-pitch
// like the design font).
const TStandIn StandIns[] = {
    {"ＭＳ 明朝", {"IPAMincho", "IPA明朝"}},
    {"ＭＳ ゴシック", {"IPAGothic", "IPAゴシック"}},
    {"ＭＳ Ｐ明朝", {"IPAPMincho"}},
    {"ＭＳ Ｐゴシック", {"IPAPGothic"}},
};

// The name that family stands in for, or empty when it stands in for none.
QString StoodInFor(const QString& family) {
    for (const TStandIn& s : StandIns)
        if (s.Families.contains(family, Qt::CaseInsensitive))
            return QString::fromUtf8(s.Name);
    return {};
}

} // namespace

void InsertFontStandIns() {
    for (const TStandIn& s : StandIns)
        QFont::insertSubstitutions(QString::fromUtf8(s.Name), s.Families);
}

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

TFontSetting FontSetting(const QFont& font) {
    return {FromQt(font.family()), font.pointSize(), font.bold(), font.italic()};
}

void ApplyFontSetting(QFont& font, const TFontSetting& setting) {
    if (FromQt(font.family()) != setting.Name)
        font.setFamily(ToQt(setting.Name));
    if (font.pointSize() != setting.Size && setting.Size > 0)
        font.setPointSize(setting.Size);
    if (font.bold() != setting.Bold)
        font.setBold(setting.Bold);
    if (font.italic() != setting.Italic)
        font.setItalic(setting.Italic);
}
