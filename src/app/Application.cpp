#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/QtText.h"
#include "platform/Cp932.h"

const std::string& ApplicationTitle() {
    static const std::string title = Sjis("ヴェリトル Skardel");
    return title;
}

void SetUpApplication() {
    // Not Qt's display name: the window system would append it to every caption.
    QCoreApplication::setApplicationName(ToQt(ApplicationTitle()));
    // The design fonts exist on Windows only; IPA's fonts have their metrics (IPAMincho is
    // fixed-pitch like the design font).
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ 明朝"), {"IPAMincho", "IPA明朝"});
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ ゴシック"), {"IPAGothic", "IPAゴシック"});
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐ明朝"), {"IPAPMincho"});
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), {"IPAPGothic"});
    // Qt's own dialogs (files, fonts, printers) speak the program's language.
    static QTranslator qtTexts;
    static bool loaded =
        qtTexts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&qtTexts);
    (void)loaded;
}
