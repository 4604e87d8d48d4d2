/*
 * Drives the help viewer window through its free functions: opening the contents by a DOS path,
 * following links, reporting an absent file, closing, and checking the links and colours of the
 * shipped help. The fixture maps C: to a temporary folder; the shipped-help tests map it to the
 * file system root instead, so that the real pages lie on a drive. The window is shared by the
 * whole process, so teardown closes and destroys it before the drive table is reset. Pages are
 * examined as Qt laid them out, by walking text blocks and their fragments, not by parsing the
 * HTML.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

#include "app/HelpColours.h"
#include "app/HelpViewer.h"
#include "platform/DosPath.h"
#include "support/TempDir.h"

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class HelpViewerTest : public ::testing::Test {
protected:
    // Makes only the app folder. The help file stays absent until WriteHelp runs, which the test
    // of a missing file relies on.
    void SetUp() override {
        Temp.MakeDir("app");
        SetDriveTable({{'C', Temp.Path(), dtFixed}});
    }
    void TearDown() override {
        CloseHelpViewer();
        // A deferred deletion waits for the control to return to an event loop, which a test body
        // does not do by itself. Sending these events by type destroys the closed window here, so
        // the next test starts without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetDriveTable();
    }

    // Two pages that link to each other across a folder boundary, so both a link down into
    // vellitor-help and one back up through ".." can be followed.
    void WriteHelp() {
        Temp.MakeDir("app/vellitor-help");
        Temp.Write("app/vellitor.hlp",
                   "<html><head><meta charset=\"utf-8\"><title>目次</title></head><body>"
                   "<h1>ヴェリトルのヘルプ</h1><p><a href=\"vellitor-help/memo.html\">メモ</a>"
                   "</p></body></html>");
        Temp.Write("app/vellitor-help/memo.html",
                   "<html><head><meta charset=\"utf-8\"><title>メモの規則</title></head><body>"
                   "<p>改行は空白になります。</p><p><a href=\"../vellitor.hlp\">目次</a></p>"
                   "</body></html>");
    }

    // The native side of a DOS path under C:, e.g. "app/vellitor.hlp" for C:\app\vellitor.hlp.
    QString Native(const char* rel) const { return QString::fromStdString(Temp.Join(rel)); }
    QUrl HelpUrl() const { return QUrl::fromLocalFile(Native("app/vellitor.hlp")); }

    TTempDir Temp;
};

TEST_F(HelpViewerTest, OpensTheHelpFileAtItsContentsAndFollowsItsLinks) {
    WriteHelp();
    ShowHelpViewer(nullptr, TDosPath("C:\\app\\vellitor.hlp"));
    QTextBrowser* browser = HelpViewerBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
    EXPECT_EQ(browser->source(), HelpUrl());
    EXPECT_TRUE(browser->toPlainText().contains(Q("ヴェリトルのヘルプ")));
    // A tag in the plain text would mean that the page was loaded as plain text instead of being
    // read as HTML.
    EXPECT_FALSE(browser->toPlainText().contains("<h1>"));
    EXPECT_TRUE(HelpViewerWindow()->windowTitle().startsWith(Q("目次")));

    // A relative address is resolved against the page now shown: from app/vellitor.hlp this one
    // gives app/vellitor-help/memo.html, and the ".." further down climbs back from there.
    browser->setSource(QUrl("vellitor-help/memo.html"));
    EXPECT_TRUE(browser->toPlainText().contains(Q("改行は空白になります。")));
    // The way back leads to the ".hlp" file, which must still be read as HTML.
    browser->setSource(QUrl("../vellitor.hlp"));
    EXPECT_TRUE(browser->toPlainText().contains(Q("ヴェリトルのヘルプ")));
    EXPECT_FALSE(browser->toPlainText().contains("<h1>"));

    // Moves off the contents first; otherwise the check of the source below would hold even if the
    // second command did nothing.
    browser->setSource(QUrl::fromLocalFile(Native("app/vellitor-help/memo.html")));
    ShowHelpViewer(nullptr, TDosPath("C:\\app\\vellitor.hlp"));
    EXPECT_EQ(HelpViewerBrowser(), browser) << "a second help command reuses the window";
    EXPECT_EQ(browser->source(), HelpUrl()) << "and opens it at the contents again";
}

TEST_F(HelpViewerTest, MissingHelpFileIsReportedInTheViewerWindow) {
    ShowHelpViewer(nullptr, TDosPath("C:\\app\\vellitor.hlp"));
    ASSERT_NE(HelpViewerBrowser(), nullptr);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
    QString text = HelpViewerBrowser()->toPlainText();
    EXPECT_TRUE(text.contains(Q("ヘルプファイルが見つかりません。")));
    // The message must name the file both ways: the DOS path as asked for, and the native path it
    // maps to.
    EXPECT_TRUE(text.contains(Q("C:\\app\\vellitor.hlp")));
    EXPECT_TRUE(text.contains(Native("app/vellitor.hlp")));

    // Once the file is there the same command shows it.
    WriteHelp();
    ShowHelpViewer(nullptr, TDosPath("C:\\app\\vellitor.hlp"));
    EXPECT_TRUE(HelpViewerBrowser()->toPlainText().contains(Q("ヴェリトルのヘルプ")));
}

TEST_F(HelpViewerTest, CloseHelpViewerClosesTheWindow) {
    CloseHelpViewer(); // none open: nothing to do
    WriteHelp();
    ShowHelpViewer(nullptr, TDosPath("C:\\app\\vellitor.hlp"));
    ASSERT_NE(HelpViewerWindow(), nullptr);
    CloseHelpViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    EXPECT_EQ(HelpViewerBrowser(), nullptr);
}

// The help that ships with the program: every link leads to a page with a title, and every page
// is reached from the contents.
TEST_F(HelpViewerTest, ShippedHelpHasNoBrokenLinks) {
    // Found from this source file, two folders up. canonicalFilePath gives an empty string when
    // the folder does not exist, which the assertion below turns into a clear message.
    QString root =
        QFileInfo(QFileInfo(__FILE__).absolutePath() + "/../../docs/help").canonicalFilePath();
    ASSERT_FALSE(root.isEmpty()) << "docs/help not found beside the tests";
    SetDriveTable({{'C', "/", dtFixed}});
    ShowHelpViewer(nullptr, NativeToDos(TNativePath((root + "/vellitor.hlp").toStdString())));
    QTextBrowser* browser = HelpViewerBrowser();
    ASSERT_NE(browser, nullptr);

    // Pages still to visit, taken from the front. The same page may be queued many times; it is
    // dropped when taken if its path is already in seen, so pages that link in a circle do not
    // keep the loop going.
    QList<QUrl> pending{browser->source()};
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        // Without its fragment, memo.html#rules counts as the same page as memo.html.
        QUrl page = pending.takeFirst().adjusted(QUrl::RemoveFragment);
        if (seen.contains(page.toLocalFile()))
            continue;
        seen.insert(page.toLocalFile());
        // A link that is not to a local file fails here too, since toLocalFile then gives an empty
        // path.
        ASSERT_TRUE(QFileInfo(page.toLocalFile()).isFile()) << page.toLocalFile().toStdString();
        browser->setSource(page);
        EXPECT_FALSE(browser->documentTitle().isEmpty()) << page.toLocalFile().toStdString();
        for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                // A link is kept as a format on its text, so each fragment is asked for its
                // target. One that starts with "#" stays on the page and needs no visit.
                QString href = it.fragment().charFormat().anchorHref();
                if (!href.isEmpty() && !href.startsWith('#'))
                    pending.append(page.resolved(QUrl(href)));
            }
    }
    // The two sets compare as path strings: root is canonical, and resolving a link folds its
    // "..", so the way back from vellitor-help gives the very path inserted here.
    QSet<QString> shipped{root + "/vellitor.hlp"};
    for (const QFileInfo& f : QDir(root + "/vellitor-help").entryInfoList({"*.html"}, QDir::Files))
        shipped.insert(f.canonicalFilePath());
    EXPECT_EQ(seen, shipped) << "every page is reached from the contents";
}

// Starts at 21, the contrast of black on white and the top of the scale, so that any lower ratio
// replaces it. A page without visible text keeps 21 and an empty Text.
struct TWorst {
    double Ratio = 21;
    QString Text;
};

// The text of the page that stands least apart from what it is drawn on.
TWorst WorstContrast(const QTextBrowser& browser) {
    const QPalette& palette = browser.palette();
    // An unset brush still reports a colour, black, so its style has to be asked before the colour
    // is used.
    const auto set = [](const QBrush& b) { return b.style() != Qt::NoBrush; };
    TWorst worst;
    for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next()) {
        // The background is settled from the outside in: the palette's base, then the table cell,
        // then the block, and last the fragment's own. Each one that is set covers those before
        // it.
        QColor background = palette.color(QPalette::Base);
        if (QTextTable* table = QTextCursor(b).currentTable()) {
            const QBrush cell = table->cellAt(b.position()).format().background();
            if (set(cell))
                background = cell.color();
        }
        if (set(b.blockFormat().background()))
            background = b.blockFormat().background().color();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Blank text draws no glyphs, so its colours do not matter.
            if (f.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = f.charFormat();
            const QColor fore = set(format.foreground()) ? format.foreground().color()
                                                         : palette.color(QPalette::Text);
            const QColor back = set(format.background()) ? format.background().color() : background;
            const double ratio = ContrastRatio(fore, back);
            if (ratio < worst.Ratio)
                worst = {ratio,
                         f.text().left(40) + " (" + fore.name() + " on " + back.name() + ")"};
        }
    }
    return worst;
}

// The constructor derives a whole palette from one button colour; the roles that the pages are
// drawn with are then fixed by hand.
QPalette LightPalette() {
    QPalette p(QColor(0xEF, 0xEF, 0xEF));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    return p;
}

// The dark counterpart, with link colours light enough for a dark base. White on 2A2A2A comes to a
// ratio of about 14 by the WCAG formula, so plain text has plenty of room above the bound of 4.5.
QPalette DarkPalette() {
    QPalette p(QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    p.setColor(QPalette::LinkVisited, QColor(0xC5, 0x8A, 0xF9));
    return p;
}

// Every text of the shipped help reads on what it is drawn on (headings, notes, messages, boxes,
// table headers), in a light palette and a dark one, also when the theme changes while the viewer
// is open.
TEST_F(HelpViewerTest, ShippedHelpReadsInALightAndADarkPalette) {
    const QString root =
        QFileInfo(QFileInfo(__FILE__).absolutePath() + "/../../docs/help").canonicalFilePath();
    ASSERT_FALSE(root.isEmpty()) << "docs/help not found beside the tests";
    QStringList pages{root + "/vellitor.hlp"};
    // Listed from the folder rather than by following links, so this test does not depend on the
    // links being whole.
    for (const QFileInfo& f : QDir(root + "/vellitor-help").entryInfoList({"*.html"}, QDir::Files))
        pages.append(f.canonicalFilePath());
    SetDriveTable({{'C', "/", dtFixed}});
    // The palette belongs to the whole application; this copy is put back at the end.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(LightPalette());
    ShowHelpViewer(nullptr, NativeToDos(TNativePath((root + "/vellitor.hlp").toStdString())));
    QTextBrowser* browser = HelpViewerBrowser();
    ASSERT_NE(browser, nullptr);
    const struct {
        const char* Name;
        QPalette Palette;
    } themes[] = {
        {"light", LightPalette()}, {"dark", DarkPalette()}, {"light again", LightPalette()}};
    // The third round returns to light with the same window, which shows up any colour left over
    // from the dark one.
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.Name);
        QApplication::setPalette(theme.Palette);
        // Lets the open viewer receive its palette change before the pages are measured.
        QApplication::processEvents();
        for (const QString& page : pages) {
            // The type is given outright, as the ending ".hlp" does not mark a page as HTML.
            browser->setSource(QUrl::fromLocalFile(page), QTextDocument::HtmlResource);
            const TWorst worst = WorstContrast(*browser);
            // 4.5 is the WCAG minimum for text of normal size, asked here of headings too.
            EXPECT_GE(worst.Ratio, 4.5)
                << QFileInfo(page).fileName().toStdString() << ": " << worst.Text.toStdString();
        }
    }
    QApplication::setPalette(saved);
}

} // namespace
