/*
 * Keeps the settings in memory and tells observers of changes. The setters store first and notify
 * after, so an observer called back already reads the new value, and a value equal to the stored
 * one is not announced. SetFont compares by hand because an empty name stands for the present one.
 */
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

template <typename T> void TSettings::Change(T& field, T value, TSettingKey key) {
    if (field == value)
        return;
    field = std::move(value);
    Notify(key);
}

void TSettings::Notify(TSettingKey key) {
    // An observer may come or go while it is told.
    const std::vector<TSettingsObserver*> observers = Observers;
    // The copy keeps the loop valid while the live list changes; the search skips an observer
    // removed meanwhile, which may be destroyed already. One added meanwhile hears only later
    // changes.
    for (TSettingsObserver* o : observers)
        if (std::find(Observers.begin(), Observers.end(), o) != Observers.end())
            o->SettingChanged(key);
}

void TSettings::SetFindMask(std::string mask) {
    Change(V.FindMask, std::move(mask), TSettingKey::FindMask);
}

void TSettings::SetDescend(bool on) {
    Change(V.Descend, on, TSettingKey::Descend);
}

void TSettings::SetTimeFirst(bool on) {
    Change(V.TimeFirst, on, TSettingKey::TimeFirst);
}

void TSettings::SetLogical(bool on) {
    Change(V.Logical, on, TSettingKey::Logical);
}

void TSettings::SetFont(TFontSetting font) {
    // Filled in before the comparison, so an empty name with the same size and styles is no
    // change.
    if (font.Name.empty())
        font.Name = V.Font.Name;
    const TFontSetting& f = V.Font;
    if (font.Name == f.Name && font.Size == f.Size && font.Bold == f.Bold &&
        font.Italic == f.Italic)
        return;
    V.Font = std::move(font);
    Notify(TSettingKey::Font);
}

void TSettings::SetMemoLength(int length) {
    Change(V.MemoLength, length, TSettingKey::MemoLength);
}

// A stored -5 gives 0 and 10000 gives 4096; the stored number stays.
int TSettings::MemoLimit() const {
    return std::clamp(V.MemoLength, 0, MaxMemoLimit);
}

int TSettings::TypedMemoLength(int typed) {
    return std::clamp(typed, 32, 255);
}

void TSettings::SetInitPath(std::string path) {
    Change(V.InitPath, std::move(path), TSettingKey::InitPath);
}

void TSettings::SetNewName(std::string name) {
    Change(V.NewName, std::move(name), TSettingKey::NewName);
}

void TSettings::SetEditor(std::string editor) {
    Change(V.Editor, std::move(editor), TSettingKey::Editor);
}

void TSettings::AddObserver(TSettingsObserver* observer) {
    Observers.push_back(observer);
}

void TSettings::RemoveObserver(TSettingsObserver* observer) {
    Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
}
