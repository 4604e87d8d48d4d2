/*
 * Shows the HTML help in a window of its own, built on first use and used again while it is open.
 * ShowHelpViewer turns the DOS path into a native one, then either loads the file or puts a report
 * page in its place; both ways end with a new title and the window raised. The functions share the
 * window, the browser and the contents address as file-level state, so the helpers that touch the
 * browser need MakeViewer to have run. Closing deletes the window, and the next request builds
 * another.
 */
#include "app/HelpViewer.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "app/HelpColours.h"
#include "app/QtText.h"
#include "platform/DosPath.h"

namespace {

// Guarded pointers: they turn null by themselves when the closed window is deleted, and a null
// Window is what tells ShowHelpViewer to build a new one.
QPointer<QWidget> Window;
QPointer<QTextBrowser> Browser;
QUrl Contents;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

void UpdateTitle() {
    QString title = Browser->documentTitle();
    Window->setWindowTitle(title.isEmpty() ? Text("ヴェリトル ヘルプ")
                                           : title + Text(" - ヴェリトル ヘルプ"));
}

QAction* AddAction(QToolBar* bar, const char* caption, const QKeySequence& key) {
    QAction* action = bar->addAction(Text(caption));
    action->setShortcut(key);
    return action;
}

// The help's colours follow the viewer's palette, also when the desktop's theme changes.
void Recolour() {
    // A document's default style sheet counts only for HTML set after it, so a page already shown
    // has to be loaded again to take the new colours.
    Browser->document()->setDefaultStyleSheet(HelpColourSheet(Browser->palette()));
    if (!Browser->source().isEmpty())
        Browser->reload();
}

class TPaletteWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            Recolour();
        // The event is only watched: returning false lets the browser handle its palette change as
        // well.
        return false;
    }
};

void MakeViewer(QWidget* owner) {
    Window = new QWidget(nullptr, Qt::Window);
    Window->setAttribute(Qt::WA_DeleteOnClose);
    Window->setWindowIcon(AppIcon());
    Browser = new QTextBrowser;
    Browser->setOpenExternalLinks(false);
    Browser->document()->setDefaultStyleSheet(HelpColourSheet(Browser->palette()));
    Browser->installEventFilter(new TPaletteWatch(Browser));
    auto* bar = new QToolBar;
    // The address is read at the click, not when the button is made, so the button follows a later
    // request for another file.
    QObject::connect(AddAction(bar, "目次(&C)", QKeySequence(Qt::ALT | Qt::Key_Home)),
                     &QAction::triggered, Browser, [] { Browser->setSource(Contents); });
    QAction* back = AddAction(bar, "戻る(&B)", QKeySequence::Back);
    QAction* forward = AddAction(bar, "進む(&F)", QKeySequence::Forward);
    QObject::connect(back, &QAction::triggered, Browser, &QTextBrowser::backward);
    QObject::connect(forward, &QAction::triggered, Browser, &QTextBrowser::forward);
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(Browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QObject::connect(Browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    QObject::connect(Browser, &QTextBrowser::sourceChanged, Window, [] { UpdateTitle(); });

    auto* layout = new QVBoxLayout(Window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(Browser);
    Window->resize(680, 560);
    // Beside the program, on its screen, rather than wherever the window system puts it.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Centres the window: on a free area of 1920 by 1080 at the origin, (959, 539) less (339, 279)
    // puts its corner at (620, 260).
    if (screen)
        Window->move(screen->availableGeometry().center() - Window->rect().center());
}

// The report of a help file that can't be shown, in the viewer's own window.
void ShowMissing(const std::string& helpFile, const QString& native, bool exists) {
    Contents = QUrl();
    Browser->clearHistory();
    QString what =
        exists ? Text("ヘルプファイルを読めません。") : Text("ヘルプファイルが見つかりません。");
    // Both paths are escaped, as a folder name may hold characters such as & that HTML would read
    // as markup.
    Browser->setHtml(Text("<html><head><title>") + what + Text("</title></head><body><h2>") + what +
                     Text("</h2><p>") + ToQt(helpFile).toHtmlEscaped() + Text("<br>(") +
                     native.toHtmlEscaped() + Text(")</p><p>ヘルプファイルは実行ファイルと同じ") +
                     Text("フォルダーか、その上のフォルダーの share/vellitor/ に、実行ファイル") +
                     Text("と同じ名前で拡張子を .hlp にして置きます。") +
                     Text("</p></body></html>"));
    UpdateTitle();
}

void ShowContents() {
    Browser->clearHistory();
    if (Browser->source() == Contents)
        Browser->reload();
    else
        // The help file's extension says nothing of its content, which is HTML.
        Browser->setSource(Contents, QTextDocument::HtmlResource);
    UpdateTitle();
}

} // namespace

void ShowHelpViewer(QWidget* owner, const TDosPath& helpFile) {
    if (!Window)
        MakeViewer(owner);
    QString native = QString::fromStdString(DosToNative(helpFile).Str());
    QFileInfo info(native);
    // A folder of that name, or a file without read permission, also goes to the report, where
    // exists picks the "can't be read" wording.
    if (info.isFile() && info.isReadable()) {
        Contents = QUrl::fromLocalFile(info.absoluteFilePath());
        ShowContents();
    } else {
        ShowMissing(helpFile.Str(), native, info.exists());
    }
    Window->show();
    Window->raise();
    Window->activateWindow();
}

void CloseHelpViewer() {
    if (Window)
        Window->close();
}

QWidget* HelpViewerWindow() {
    return Window;
}

QTextBrowser* HelpViewerBrowser() {
    return Window ? Browser.data() : nullptr;
}
