#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "app/ClampedInt.h"
#include "app/FileGrid.h"
#include "app/MainForm.h"
#include "app/QtText.h"
#include "commands/DefaultEditor.h"
#include "nav/AddBackslash.h"
#include "platform/Cp932.h"
#include "settings/IniFile.h"

namespace {

const std::string Window = "Window";
const std::string ViewType = "ViewType";
const std::string Config = "Config";
constexpr int MaxFontSize = 1000; // points

QSize ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

QSize DesktopSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(1024, 768);
}

// A Wayland compositor places the windows itself and tells no program where they are.
bool CompositorPlacesWindows() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace

// The window rectangle is the frame's position and the window's own size: X11 window managers add
// their decoration only after the window is mapped, so a size with it could not be restored
// exactly.
void TMainForm::LoadWindowSettings() {
    QSize screen = ScreenSize();
    int left = Ini->ReadIniInt(Window, "Left", (screen.width() - width()) / 2);
    int top = Ini->ReadIniInt(Window, "Top", (screen.height() - height()) / 2);
    int w = SubClamped(Ini->ReadIniInt(Window, "Right", AddClamped(left, width())), left);
    int h = SubClamped(Ini->ReadIniInt(Window, "Bottom", AddClamped(top, height())), top);
    if (!CompositorPlacesWindows())
        move(WidgetPosition(left), WidgetPosition(top));
    // No larger than the screens together, as window systems hold a window: edges from a
    // hand-edited file would otherwise ask for a backing store of gigabytes.
    const QSize most = DesktopSize().expandedTo(size());
    resize(std::min(w, most.width()), std::min(h, most.height()));
    int gridLeft = Ini->ReadIniInt(Window, "Border", FileGrid->x());
    FileGrid->move(WidgetPosition(gridLeft), FileGrid->y());
    FileGrid->SetColWidth(0, Ini->ReadIniInt(Window, "Border1", FileGrid->ColWidth(0)));
    FileGrid->SetColWidth(1, Ini->ReadIniInt(Window, "Border2", FileGrid->ColWidth(1)));
    Borders[1] = gridLeft;
    Borders[2] = AddClamped(Borders[1], FileGrid->ColWidth(0));
    Borders[3] = AddClamped(Borders[2], FileGrid->ColWidth(1));
}

void TMainForm::LoadConfig() {
    FindMask = Ini->ReadIniText(ViewType, "FindMask", "*.*");
    MMVOrder->setChecked(Ini->ReadIniFlag(ViewType, "Descend", false));
    MMVTime->setChecked(Ini->ReadIniFlag(ViewType, "TimeFirst", false));
    MMVLogical->setChecked(Ini->ReadIniFlag(ViewType, "Logical", true));

    QFont f = font();
    std::string name = Ini->ReadIniText(Config, "FontName", FromQt(f.family()));
    if (!name.empty()) {
        if (name.size() > 31)
            name.resize(31);
        f.setFamily(ToQt(name));
    }
    int size = Ini->ReadIniInt(Config, "FontSize", f.pointSize());
    // Far larger sizes break Qt's font metrics; the print settings keep to the same bound.
    if (size >= 1 && size <= MaxFontSize)
        f.setPointSize(size);
    int styles = Ini->ReadIniInt(Config, "FontStyles", 0);
    if (styles & 8)
        f.setBold(true);
    if (styles & 4)
        f.setItalic(true);
    setFont(f);

    MemoLength = Ini->ReadIniInt(Config, "Length", 64);
    InitPath = AddBackslash(Ini->ReadIniText(Config, "InitPath", ""));
    NewName = Ini->ReadIniText(Config, "NewName", "?Y?M?D_$.txt");
    Editor = Ini->ReadIniText(Config, "Editor", "");
    if (Editor.empty())
        Editor = DefaultEditor();
}

void TMainForm::SaveConfig() {
    Ini->WriteIniText(ViewType, "FindMask", FindMask);
    Ini->WriteIniFlag(ViewType, "Descend", MMVOrder->isChecked());
    Ini->WriteIniFlag(ViewType, "TimeFirst", MMVTime->isChecked());
    Ini->WriteIniFlag(ViewType, "Logical", MMVLogical->isChecked());
    QFont f = font();
    Ini->WriteIniText(Config, "FontName", FromQt(f.family()));
    Ini->WriteIniInt(Config, "FontSize", f.pointSize());
    Ini->WriteIniInt(Config, "FontStyles", (f.bold() ? 8 : 0) + (f.italic() ? 4 : 0));
    Ini->WriteIniInt(Config, "Length", MemoLength);
    Ini->WriteIniText(Config, "InitPath", InitPath);
    Ini->WriteIniText(Config, "NewName", NewName);
    Ini->WriteIniText(Config, "Editor", Editor);
}

// A maximised or minimised window saves the rectangle it would return to, placed by the frame it
// had then. Where the compositor places the window its size is saved at the place the file held,
// so that an X11 session opens it there again.
void TMainForm::SaveWindowSettings() {
    bool restored = !(isMaximized() || isMinimized() || isFullScreen());
    QRect normal = restored ? geometry() : normalGeometry();
    QPoint frameOffset = restored ? geometry().topLeft() - frameGeometry().topLeft()
                                  : QPoint(RestoredFrame.left(), RestoredFrame.top());
    int left = SubClamped(normal.left(), frameOffset.x());
    int top = SubClamped(normal.top(), frameOffset.y());
    if (CompositorPlacesWindows()) {
        QSize screen = ScreenSize();
        left = Ini->ReadIniInt(Window, "Left", (screen.width() - normal.width()) / 2);
        top = Ini->ReadIniInt(Window, "Top", (screen.height() - normal.height()) / 2);
    }
    Ini->WriteIniInt(Window, "Left", left);
    Ini->WriteIniInt(Window, "Top", top);
    Ini->WriteIniInt(Window, "Right", AddClamped(left, normal.width()));
    Ini->WriteIniInt(Window, "Bottom", AddClamped(top, normal.height()));
    Ini->WriteIniInt(Window, "Border", FileGrid->x());
    Ini->WriteIniInt(Window, "Border1", FileGrid->ColWidth(0));
    Ini->WriteIniInt(Window, "Border2", FileGrid->ColWidth(1));
}
