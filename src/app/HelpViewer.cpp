#include "app/HelpViewer.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "app/AppIcon.h"
#include "app/QtText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"

namespace {
QPointer<QTextBrowser> Viewer;
}

void ShowHelpViewer(QWidget*, const std::string& helpFile) {
    if (!Viewer) {
        Viewer = new QTextBrowser;
        Viewer->setAttribute(Qt::WA_DeleteOnClose);
        Viewer->setWindowIcon(AppIcon());
        Viewer->setOpenExternalLinks(false);
        Viewer->resize(640, 520);
    }
    Viewer->setWindowTitle(ToQt(Sjis("ヘルプ - ") + ExtractFileName(helpFile)));
    QString native = QString::fromStdString(DosToNative(helpFile));
    if (QFileInfo(native).isFile()) {
        Viewer->setSource(QUrl::fromLocalFile(native), QTextDocument::HtmlResource);
    } else {
        Viewer->setHtml(
            ToQt(Sjis("<p>ヘルプファイルが見つかりません。</p><p>") + helpFile + "</p>"));
    }
    Viewer->show();
    Viewer->raise();
    Viewer->activateWindow();
}

void CloseHelpViewer() {
    if (Viewer)
        Viewer->close();
}

QWidget* HelpViewerWindow() {
    return Viewer;
}
