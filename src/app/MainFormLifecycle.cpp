// The main window's creation and closing, and the settings that pass between them and the file.
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "app/FormLayout.h"
#include "app/MainForm.h"
#include "commands/FileCommands.h"
#include "filelist/ListCommands.h"
#include "gui/AboutBox.h"
#include "gui/Application.h"
#include "gui/DirListBox.h"
#include "gui/DriveTabs.h"
#include "gui/FileGrid.h"
#include "gui/FontChoice.h"
#include "gui/HelpViewer.h"
#include "gui/QtText.h"
#include "gui/WidgetPosition.h"
#include "gui/WindowPlace.h"
#include "memo/MemoLoader.h"
#include "nav/Navigator.h"
#include "platform/DosPath.h"
#include "platform/SystemInfo.h"
#include "settings/ClampedInt.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/WindowSettings.h"

namespace {

QSize ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

QSize DesktopSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(1024, 768);
}

// The screens' areas free for windows.
std::vector<QRect> ScreenAreas() {
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

// A Wayland compositor places the windows itself and tells no program where they are.
bool CompositorPlacesWindows() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace

void TMainForm::FormCreate() {
    const TSettingsPlace settings = SettingsPlace(DosToNative(Env.ExePath));
    Ini = std::make_unique<TIniFile>(NativeToDos(settings.Path), settings.InUserConfig);
    if (settings.NotOwn) {
        Ini->Detach();
        Dialogs.ShowError(NotOwnSettingsMessage(Ini->FileName()));
    }
    const QSize screen = ScreenSize();
    const TWindowPlacement current{
        x(), y(), width(), height(), FileGrid->x(), FileGrid->ColWidth(0), FileGrid->ColWidth(1)};
    ApplyWindowSettings(LoadWindowSettings(*Ini, screen.width(), screen.height(), current));
    LoadSettings();
    Layout->ApplyFontMetrics();
    Nav->SelectTab(Nav->BuildDriveTabs());
    // The arrow keys move the current file from the start.
    FileGrid->setFocus(Qt::OtherFocusReason);
    show();
    raise();
    activateWindow();
    QApplication::processEvents();
    Nav->EnterInitPath();
    if (Caption().size() <= ApplicationTitle().size())
        Nav->DirListChange();
    FormState = TFormState::Running;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive || FormState != TFormState::Running)
            return;
        // A refresh must not start inside a scan: it follows once the scan is done.
        ActivationAfterWork.Call();
    });
    ActivationHook = true;
    HelpFileName = NativeToDos(HelpFilePath(DosToNative(Env.ExePath)));
}

void TMainForm::FormClose() {
    FormState = TFormState::Closing;
    try {
        // One replacement of the file: a crash leaves the old settings or the new ones, and a
        // value that can't be written holds back none of the others. One report at most.
        Ini->BeginBatch();
        SaveConfig(*Ini, Settings);
        SaveWindowSettings(*Ini, RestoredPlacement());
        Ini->CommitBatch();
    } catch (const std::exception& e) {
        Dialogs.ShowError(e.what());
    }
    Ini.reset();
    CloseHelpViewer();
}

void TMainForm::ActivateNow() {
    if (FormState == TFormState::Running)
        Guard([this] { AppActivate(); });
}

void TMainForm::AppActivate() {
    Nav->RefreshList();
    Memos->ScheduleMemos();
}

void TMainForm::MMFExitClick() {
    close();
}

void TMainForm::MMHTopicClick() {
    ShowHelpViewer(this, HelpFileName);
}

void TMainForm::MMHAboutClick() {
    if (AboutBox)
        AboutBox->ShowModal();
}

// The window rectangle is the frame's position and the window's own size: X11 window managers add
// their decoration only after the window is mapped, so a size with it could not be restored
// exactly.
void TMainForm::ApplyWindowSettings(const TWindowPlacement& p) {
    // No larger than the screens together, as window systems hold a window: edges from a
    // hand-edited file would otherwise ask for a backing store of gigabytes.
    const QSize most = DesktopSize().expandedTo(size());
    resize(std::min(p.Width, most.width()), std::min(p.Height, most.height()));
    // A place saved on a monitor that is gone, or at another scale, is moved onto a screen.
    if (!CompositorPlacesWindows()) {
        const QMargins m = KnownFrame();
        const QRect frame(WidgetPosition(p.Left), WidgetPosition(p.Top),
                          width() + m.left() + m.right(), height() + m.top() + m.bottom());
        move(VisiblePlace(frame, m.top(), ScreenAreas()));
    }
    FileGrid->move(WidgetPosition(p.GridLeft), FileGrid->y());
    FileGrid->SetColWidth(0, p.NameWidth);
    FileGrid->SetColWidth(1, p.InfoWidth);
    const int nameEnd = AddClamped(p.GridLeft, FileGrid->ColWidth(0));
    Layout->SetBorders(p.GridLeft, nameEnd, AddClamped(nameEnd, FileGrid->ColWidth(1)));
}

// The window's font is the default of the file's font keys; the menus and the window follow the
// values read.
void TMainForm::LoadSettings() {
    Settings.SetFont(FontSetting(font()));
    LoadConfig(*Ini, Settings);
}

// A maximised or minimised window saves the rectangle it would return to, placed by the frame it
// had then. Where the compositor places the window its size is saved at the place the file held,
// so that an X11 session opens it there again.
TWindowPlacement TMainForm::RestoredPlacement() const {
    bool restored = !(isMaximized() || isMinimized() || isFullScreen());
    QRect normal = restored ? geometry() : normalGeometry();
    QPoint frameOffset = restored ? geometry().topLeft() - frameGeometry().topLeft()
                                  : QPoint(RestoredFrame.left(), RestoredFrame.top());
    TWindowPlacement p{SubClamped(normal.left(), frameOffset.x()),
                       SubClamped(normal.top(), frameOffset.y()),
                       normal.width(),
                       normal.height(),
                       FileGrid->x(),
                       FileGrid->ColWidth(0),
                       FileGrid->ColWidth(1)};
    if (CompositorPlacesWindows()) {
        const QSize screen = ScreenSize();
        KeepSavedPlace(*Ini, screen.width(), screen.height(), p);
    }
    return p;
}

// The frame as far as it is known; a window manager adds its own only once the window is shown,
// and until then its title bar is taken as the style draws one, with thin borders.
QMargins TMainForm::KnownFrame() const {
    const QRect frame = frameGeometry(), client = geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom());
    if (m.top() > 0)
        return m;
    constexpr int Border = 4;
    return {Border, std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 24), Border, Border};
}

void TMainForm::NoteRestoredFrame() {
    if (windowState() != Qt::WindowNoState)
        return;
    QRect frame = frameGeometry(), client = geometry();
    RestoredFrame = {client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom()};
}
