/*
 * Checks where SettingsPlace puts the settings file and where HelpFilePath looks for the help
 * file, using real folders with real modes and owners. The fixture points HOME into a temporary
 * folder and makes app/ there; a test then shapes folders, modes and XDG_CONFIG_HOME and compares
 * the returned paths with ones built from the same temporary folder. SettingsPlace is called while
 * a TOtherUser lives in a small block, and the setup around it runs outside that block. The
 * environment belongs to the whole process, so the two variables are saved before a test and put
 * back after it.
 */
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/SystemInfo.h"
#include "support/FaultTools.h"
#include "support/TempDir.h"

namespace {

// The program lies in app/ of the temporary folder, the home folder is home/; permission bits
// count (an ordinary user's file access also when the tests run as root).
class SettingsPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only variables that are set get an entry, so a missing entry later means "unset it
        // again". The text is copied because setenv may invalidate the pointer getenv returned.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* old = std::getenv(name))
                Saved[name] = old;
        setenv("HOME", Temp.Join("home").c_str(), 1);
        // Others need search permission on the temporary folder itself; without it app/ could not
        // be reached as another user, whatever its own mode.
        ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
        ASSERT_TRUE(Temp.MakeDir("app"));
    }
    void TearDown() override {
        // A test may leave app/ at 0555, where an ordinary user can delete no entry, so the mode
        // is restored before Temp is destroyed.
        chmod(Temp.Join("app").c_str(), 0755);
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            auto old = Saved.find(name);
            if (old != Saved.end())
                setenv(name, old->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }

    TTempDir Temp;
    std::map<std::string, std::string> Saved;
};

TEST_F(SettingsPlaceTest, BesideTheProgramWhenItsFolderIsWritableElseInTheConfigFolder) {
    struct TCase {
        const char* What;
        mode_t AppMode;
        const char* Exe;                   // in app/
        std::optional<std::string> Config; // XDG_CONFIG_HOME, relative to the temporary folder
                                           // when it starts with '+'; unset when empty
        const char* Expected;              // relative to the temporary folder
        bool InUserConfig;
    };
    const TCase cases[] = {
        {"a folder the user may write", 0777, "vellitor", "+cfg", "app/vellitor.INI", false},
        {"its name, its extension replaced", 0777, "memo.bin", std::nullopt, "app/memo.INI", false},
        {"an unwritable folder", 0555, "vellitor", "+cfg", "cfg/vellitor/vellitor.INI", true},
        {"the program's own name there too", 0555, "memo", "+cfg", "cfg/vellitor/memo.INI", true},
        {"a relative XDG_CONFIG_HOME counts for nothing", 0555, "vellitor", "cfg",
         "home/.config/vellitor/vellitor.INI", true},
        {"an empty one neither", 0555, "vellitor", "", "home/.config/vellitor/vellitor.INI", true},
        {"none: ~/.config", 0555, "vellitor", std::nullopt, "home/.config/vellitor/vellitor.INI",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Unset and empty are different cases here: nullopt removes the variable, "" sets it to an
        // empty text. "+cfg" becomes the absolute path of cfg in the temporary folder, while "cfg"
        // stays relative.
        if (!c.Config)
            unsetenv("XDG_CONFIG_HOME");
        else if (c.Config->starts_with('+'))
            setenv("XDG_CONFIG_HOME", Temp.Join(c.Config->substr(1)).c_str(), 1);
        else
            setenv("XDG_CONFIG_HOME", c.Config->c_str(), 1);
        ASSERT_EQ(chmod(Temp.Join("app").c_str(), c.AppMode), 0);
        TSettingsPlace place;
        {
            TOtherUser user;
            // No file of this name is made in app/, so the choice rests on the path's text and the
            // folder's mode: memo.bin in a 0777 folder gives app/memo.INI.
            place = SettingsPlace(TNativePath(Temp.Join("app/") + c.Exe));
        }
        EXPECT_EQ(place.Path.Str(), Temp.Join(c.Expected));
        EXPECT_EQ(place.InUserConfig, c.InUserConfig);
    }
    // Choosing makes nothing: the folder waits for the first write.
    EXPECT_FALSE(DirectoryExistsNative(TNativePath(Temp.Join("cfg"))));
    EXPECT_FALSE(DirectoryExistsNative(TNativePath(Temp.Join("home"))));
}

// The settings folder in the configuration folder is used only when it is the user's own: not
// another user's, not one others may write, also when a link leads there.
TEST_F(SettingsPlaceTest, TheConfigFolderIsUsedOnlyWhenItIsTheUsersOwn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make folders of two users";
    const uid_t user = 65534, other = 0; // the user TOtherUser acts as, and root
    // An unwritable app/ forces the choice into the configuration folder, so InUserConfig is true
    // in every row and only NotOwn varies.
    ASSERT_EQ(chmod(Temp.Join("app").c_str(), 0555), 0);
    setenv("XDG_CONFIG_HOME", Temp.Join("cfg").c_str(), 1);
    ASSERT_TRUE(Temp.MakeDir("cfg"));
    ASSERT_TRUE(Temp.MakeDir("theirs"));
    ASSERT_TRUE(Temp.MakeDir("mine"));
    ASSERT_EQ(chown(Temp.Join("mine").c_str(), user, user), 0);
    struct TCase {
        const char* What;
        std::function<bool()> Make; // cfg/vellitor
        bool NotOwn;
    };
    const std::string folder = Temp.Join("cfg/vellitor");
    // The umask may cut mkdir's mode, 0777 to 0755 under umask 022, which would spoil the row
    // about others writing; chmod sets it exactly. uid and mode are captured by copy because the
    // inner function runs after this one has returned.
    const auto owned = [&](uid_t uid, mode_t mode) {
        return [&, uid, mode] {
            return mkdir(folder.c_str(), mode) == 0 && chmod(folder.c_str(), mode) == 0 &&
                   chown(folder.c_str(), uid, uid) == 0;
        };
    };
    const auto link = [&](const char* target) {
        return [&, target] { return symlink(Temp.Join(target).c_str(), folder.c_str()) == 0; };
    };
    const TCase cases[] = {
        {"none yet: made at the first write", [] { return true; }, false},
        {"the user's own", owned(user, 0700), false},
        {"the user's own, readable by others", owned(user, 0755), false},
        {"another user's", owned(other, 0700), true},
        {"the user's, but others may write it", owned(user, 0777), true},
        {"a link to another user's folder", link("theirs"), true},
        {"a link to a folder of the user's own", link("mine"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Removes a link itself and not its target, so theirs/ and mine/ survive, and does nothing
        // when the name is missing, as in the first row.
        std::filesystem::remove(folder);
        ASSERT_TRUE(c.Make());
        TSettingsPlace place;
        {
            TOtherUser as;
            place = SettingsPlace(TNativePath(Temp.Join("app/vellitor")));
        }
        // The path is the same for a folder that is not the user's own; only NotOwn tells the
        // caller.
        EXPECT_EQ(place.Path.Str(), folder + "/vellitor.INI");
        EXPECT_TRUE(place.InUserConfig);
        EXPECT_EQ(place.NotOwn, c.NotOwn);
    }
}

TEST_F(SettingsPlaceTest, TheHelpFileBesideTheProgramElseInItsPrefixsDataFolder) {
    ASSERT_TRUE(Temp.MakeDir("usr"));
    ASSERT_TRUE(Temp.MakeDir("usr/bin"));
    const std::string exe = Temp.Join("usr/bin/vellitor");
    // With no help file in either place the path beside the program is still returned, so the
    // caller gets a name that does not exist.
    EXPECT_EQ(HelpFilePath(TNativePath(exe)).Str(), Temp.Join("usr/bin/vellitor.hlp"))
        << "none: the place beside";
    ASSERT_TRUE(Temp.MakeDir("usr/share"));
    ASSERT_TRUE(Temp.MakeDir("usr/share/vellitor"));
    ASSERT_TRUE(Temp.MakeDir("usr/share/vellitor/vellitor.hlp")); // a folder is no help file
    EXPECT_EQ(HelpFilePath(TNativePath(exe)).Str(), Temp.Join("usr/bin/vellitor.hlp"));
    ASSERT_TRUE(Temp.Write("usr/share/vellitor/memo.hlp", "<html></html>"));
    // The file name follows the program while the folder stays vellitor: usr/bin/memo leads to
    // usr/share/vellitor/memo.hlp.
    EXPECT_EQ(HelpFilePath(TNativePath(Temp.Join("usr/bin/memo"))).Str(),
              Temp.Join("usr/share/vellitor/memo.hlp"));
    // Now both places have memo.hlp, and the one beside the program must win.
    ASSERT_TRUE(Temp.Write("usr/bin/memo.hlp", "<html></html>"));
    EXPECT_EQ(HelpFilePath(TNativePath(Temp.Join("usr/bin/memo"))).Str(),
              Temp.Join("usr/bin/memo.hlp"));
}

} // namespace
