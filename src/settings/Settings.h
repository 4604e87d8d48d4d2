#pragma once
#include <string>
#include <vector>

#include "settings/Config.h"

// The settings one by one, as an observer hears of a change.
enum class TSettingKey {
    FindMask,
    Descend,
    TimeFirst,
    Logical,
    Font,
    MemoLength,
    InitPath,
    NewName,
    Editor
};

class TSettingsObserver {
public:
    virtual ~TSettingsObserver() = default;
    virtual void SettingChanged(TSettingKey key) = 0;
};

// The one copy of the settings the window keeps in the file: the view options, the mask, the memo
// length, the font, the start-up path, the name template and the editor. Each value holds its own
// rule; the menus, the boxes and the commands read and change it here, and observers are told of
// every change.
class TSettings {
public:
    // The longest memo anything reads: no grid cell can draw a line of gigabytes, and the export
    // keeps to the lines the window shows.
    static constexpr int MaxMemoLimit = 4096;
    // The font the file gives: far larger sizes break Qt's font metrics (the print settings keep
    // to the same bound), and a name is at most 31 bytes (the font box may name a longer family).
    static constexpr int MaxFontSize = 1000;  // points
    static constexpr size_t MaxFontName = 31; // bytes

    TSettings() = default;
    // Observers watch one copy.
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    const TConfig& Values() const { return V; }

    const std::string& FindMask() const { return V.FindMask; }
    void SetFindMask(std::string mask);
    bool Descend() const { return V.Descend; }
    void SetDescend(bool on);
    bool TimeFirst() const { return V.TimeFirst; }
    void SetTimeFirst(bool on);
    bool Logical() const { return V.Logical; }
    void SetLogical(bool on);

    const TFontSetting& Font() const { return V.Font; }
    // An empty name keeps the name.
    void SetFont(TFontSetting font);

    // The length as set, written back as it is (a hand-edited one too).
    int MemoLength() const { return V.MemoLength; }
    void SetMemoLength(int length);
    // The bytes a memo holds, in the window and in the export alike.
    int MemoLimit() const;
    // The length the memo length box sets for the number typed.
    static int TypedMemoLength(int typed);

    const std::string& InitPath() const { return V.InitPath; }
    void SetInitPath(std::string path);
    const std::string& NewName() const { return V.NewName; }
    void SetNewName(std::string name);
    // Empty when none was chosen.
    const std::string& Editor() const { return V.Editor; }
    void SetEditor(std::string editor);

    void AddObserver(TSettingsObserver* observer);
    void RemoveObserver(TSettingsObserver* observer);

private:
    template <typename T> void Change(T& field, T value, TSettingKey key);
    void Notify(TSettingKey key);

    TConfig V;
    std::vector<TSettingsObserver*> Observers;
};
