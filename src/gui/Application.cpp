#include "gui/Application.h"

#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "gui/DirListAccessible.h"
#include "gui/FontChoice.h"
#include "gui/QtText.h"
#include "platform/Cp932.h"
#include "platform/HeapPolicy.h"

const std::string& ApplicationTitle() {
    static const std::string title = Sjis("ヴェリトル Skardel");
    return title;
}

void SetUpApplication() {
    // Before the first listing, whose large passing blocks would otherwise stay resident.
    GiveBackLargeBlocks();
    // The window's class (WM_CLASS), which the menu entry's StartupWMClass names; not Qt's
    // display name, which the window system would append to every caption.
    QCoreApplication::setApplicationName(QStringLiteral("Vellitor"));
    // Wayland compositors find the menu entry, and so the icon, by this name.
    QGuiApplication::setDesktopFileName("io.github.vellitor.Vellitor");
    InsertFontStandIns();
    QAccessible::installFactory(DirListAccessible);
    // Qt's own dialogs (files, fonts, printers) speak the program's language.
    static QTranslator qtTexts;
    static bool loaded =
        qtTexts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&qtTexts);
    (void)loaded;
}
