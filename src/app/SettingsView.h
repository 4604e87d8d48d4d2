#pragma once
#include "settings/Settings.h"

class QAction;
class QWidget;

// The window's view of the settings: the check marks of the view menu and the window's font
// follow them. Made with the menu, gone before it.
class TSettingsView : public TSettingsObserver {
public:
    TSettingsView(TSettings& settings, QWidget& window, QAction& order, QAction& time,
                  QAction& logical);
    ~TSettingsView() override;
    TSettingsView(const TSettingsView&) = delete;
    TSettingsView& operator=(const TSettingsView&) = delete;

    // The check marks as the settings have them (a chosen item toggles its own first).
    void ShowViewFlags();
    void SettingChanged(TSettingKey key) override;

private:
    void ShowFont();

    TSettings& Settings;
    QWidget& Window;
    QAction& Order;
    QAction& Time;
    QAction& Logical;
};
