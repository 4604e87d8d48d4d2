/*
 * Tests TSettings without a window: its limits, its notices to observers, and its way from and to
 * an INI file. The file tests map drive C: to a temporary folder, so that C:\v.INI and the native
 * path of v.INI name one file. Load passes text through TIniFile and LoadConfig into a TSettings;
 * the last test also sends the result back through SaveConfig and compares the bytes.
 */
#include <climits>
#include <gtest/gtest.h>
#include <vector>

#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace {

// A memo length is kept as set; what a memo holds is within 0 to 4096 bytes; the box sets 32 to
// 255.
TEST(SettingsTest, EachMemoLengthRule) {
    // The limit is held only to 0 and 4096, the typed value to the narrower range: a length of 31
    // is used as 31 but typed as 32, and 4097 gives a limit of 4096 and a typed value of 255.
    const struct {
        int Length;
        int Limit;
        int Typed;
    } cases[] = {{64, 64, 64},         {32, 32, 32},      {255, 255, 255},   {31, 31, 32},
                 {256, 256, 255},      {1000, 1000, 255}, {4096, 4096, 255}, {4097, 4096, 255},
                 {INT_MAX, 4096, 255}, {0, 0, 32},        {-5, 0, 32},       {INT_MIN, 0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        TSettings s;
        s.SetMemoLength(c.Length);
        EXPECT_EQ(s.MemoLength(), c.Length);
        EXPECT_EQ(s.MemoLimit(), c.Limit);
        EXPECT_EQ(TSettings::TypedMemoLength(c.Length), c.Typed);
    }
}

// Keeps the keys in order of arrival, repeats included, so one comparison checks both the order
// and the number of notices.
class TRecorder : public TSettingsObserver {
public:
    std::vector<TSettingKey> Keys;
    void SettingChanged(TSettingKey key) override { Keys.push_back(key); }
};

// Observers hear of each change once, and of nothing that leaves a value as it was.
TEST(SettingsTest, ObserversHearOfEveryChangeOnly) {
    TSettings s;
    TRecorder r;
    s.AddObserver(&r);
    s.SetDescend(true);
    s.SetDescend(true);
    s.SetLogical(true); // the default
    s.SetMemoLength(64);
    s.SetMemoLength(80);
    s.SetFont({"A", 9, false, false});
    // With the name kept as A, and the size and styles equal, nothing changes, so no key is
    // expected; the size 12 on the next call gives the second Font.
    s.SetFont({"", 9, false, false}); // an empty name keeps the name
    s.SetFont({"A", 12, true, false});
    s.SetFindMask("*.txt");
    s.SetInitPath("C:\\m\\");
    s.SetNewName("n$.txt");
    s.SetEditor("ed");
    EXPECT_EQ(r.Keys, (std::vector<TSettingKey>{TSettingKey::Descend, TSettingKey::MemoLength,
                                                TSettingKey::Font, TSettingKey::Font,
                                                TSettingKey::FindMask, TSettingKey::InitPath,
                                                TSettingKey::NewName, TSettingKey::Editor}));
    EXPECT_EQ(s.Font().Name, "A");
    EXPECT_EQ(s.Font().Size, 12);
    s.RemoveObserver(&r);
    s.SetDescend(false);
    EXPECT_EQ(r.Keys.size(), 8u);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetDriveTable({{'C', Temp.Path(), dtFixed}}); }
    void TearDown() override { ResetDriveTable(); }
    void Load(const std::string& text, TSettings& s) {
        Temp.Write("v.INI", text);
        TIniFile ini(TDosPath("C:\\v.INI"));
        // The design font has to be set before LoadConfig, which leaves it in force where the file
        // gives no usable name or size.
        s.SetFont({"Design", 9, false, false});
        LoadConfig(ini, s);
    }
    TTempDir Temp;
};

// The font the file gives, on the window's design font.
TEST_F(SettingsFileTest, TheFileGivesTheFontByItsRules) {
    // A name too long is cut to 31 characters, while a size out of range is dropped for the design
    // size: 1000 stays, 1001 and 0 give 9.
    const struct {
        std::string Config;
        TFontSetting Font;
    } cases[] = {
        {"", {"Design", 9, false, false}},
        {"FontName=\r\n", {"Design", 9, false, false}},
        {"FontName=" + std::string(40, 'n') + "\r\n", {std::string(31, 'n'), 9, false, false}},
        {"FontSize=1000\r\n", {"Design", 1000, false, false}},
        {"FontSize=1001\r\n", {"Design", 9, false, false}},
        {"FontSize=0\r\n", {"Design", 9, false, false}},
        {"FontStyles=12\r\n", {"Design", 9, true, true}},
        {"FontStyles=1\r\n", {"Design", 9, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Config);
        TSettings s;
        Load("[Config]\r\n" + c.Config, s);
        const TFontSetting& f = s.Font();
        EXPECT_EQ(f.Name, c.Font.Name);
        EXPECT_EQ(f.Size, c.Font.Size);
        EXPECT_EQ(f.Bold, c.Font.Bold);
        EXPECT_EQ(f.Italic, c.Font.Italic);
    }
}

// What the file holds is written back as it was read, a memo length out of every range too.
TEST_F(SettingsFileTest, ValuesReadAreWrittenBackAsTheyWere) {
    const std::string text = "[ViewType]\r\nFindMask=*.txt\r\nDescend=1\r\nTimeFirst=1\r\n"
                             "Logical=0\r\n[Config]\r\nFontName=F\r\nFontSize=12\r\n"
                             "FontStyles=8\r\nLength=100000\r\nInitPath=C:\\m\\\r\n"
                             "NewName=n$.txt\r\nEditor=ed\r\n";
    TSettings s;
    Load(text, s);
    EXPECT_EQ(s.MemoLimit(), 4096);
    // Overwriting the text first means a key SaveConfig left out can't be found there from Load.
    Temp.Write("v.INI", "");
    TIniFile ini(TDosPath("C:\\v.INI"));
    SaveConfig(ini, s);
    std::string written;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("v.INI")), written));
    EXPECT_EQ(written, text);
}

} // namespace
