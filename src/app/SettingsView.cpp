/*
 * Keeps three checkable actions and the window's font in step with the settings, observing them
 * from construction to destruction: a changed key leads to the check marks or to the font, other
 * keys are ignored.
 */
#include "app/SettingsView.h"

#include <QAction>
#include <QWidget>

#include "gui/FontChoice.h"

TSettingsView::TSettingsView(TSettings& settings, QWidget& window, QAction& order, QAction& time,
                             QAction& logical)
    : Settings(settings), Window(window), Order(order), Time(time), Logical(logical) {
    Settings.AddObserver(this);
    // The marks start from the values already held, without waiting for a change.
    ShowViewFlags();
}

TSettingsView::~TSettingsView() {
    Settings.RemoveObserver(this);
}

void TSettingsView::ShowViewFlags() {
    Order.setChecked(Settings.Descend());
    Time.setChecked(Settings.TimeFirst());
    Logical.setChecked(Settings.Logical());
}

void TSettingsView::SettingChanged(TSettingKey key) {
    switch (key) {
    case TSettingKey::Descend:
    case TSettingKey::TimeFirst:
    case TSettingKey::Logical:
        ShowViewFlags();
        break;
    case TSettingKey::Font:
        ShowFont();
        break;
    default:
        break;
    }
}

void TSettingsView::ShowFont() {
    QFont f = Window.font();
    ApplyFontSetting(f, Settings.Font());
    if (f != Window.font())
        Window.setFont(f);
}
