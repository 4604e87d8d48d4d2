/*
 * Checks which editor command DefaultEditorFor builds from a colon-separated search path. The
 * fixture lays out three folders in a temporary directory and joins them into Path; the tests put
 * small scripts there and compare the result with the scripts' DOS paths. What counts is a
 * script's name, its folder and its permission bits.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/DefaultEditor.h"
#include "platform/DosPath.h"
#include "support/TempDir.h"

class DefaultEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Tmp.MakeDir("a"));
        ASSERT_TRUE(Tmp.MakeDir("b"));
        ASSERT_TRUE(Tmp.MakeDir("my bin"));
        Path = Tmp.Join("a") + ":" + Tmp.Join("b") + ":" + Tmp.Join("my bin");
    }
    void Program(const std::string& relName, mode_t mode = 0755) {
        ASSERT_TRUE(Tmp.Write(relName, "#!/bin/sh\n"));
        ASSERT_EQ(chmod(Tmp.Join(relName).c_str(), mode), 0);
    }
    std::string Dos(const std::string& relName) const {
        return NativeToDos(TNativePath(Tmp.Join(relName))).Str();
    }

    TTempDir Tmp;
    std::string Path;
};

// Folder a, with kate, comes before folder b in Path, yet gedit from b wins.
TEST_F(DefaultEditorTest, PrefersTheEditorListOrderOverThePathOrder) {
    Program("a/kate");
    Program("b/gedit");
    Program("a/gnome-text-editor", 0644); // not executable: skipped
    Program("a/xdg-open");
    EXPECT_EQ(DefaultEditorFor(Path), Dos("b/gedit"));
}

TEST_F(DefaultEditorTest, QuotesAPathWithBlanks) {
    Program("my bin/geany");
    EXPECT_EQ(DefaultEditorFor(Path), "\"" + Dos("my bin/geany") + "\"");
}

TEST_F(DefaultEditorTest, FallsBackToATerminalEditorThenXdgOpen) {
    Program("my bin/x-terminal-emulator");
    Program("a/xdg-open");
    EXPECT_EQ(DefaultEditorFor(Path), Dos("a/xdg-open")) << "a terminal without an editor";
    EXPECT_EQ(DefaultEditorFor(Path, true), "") << "xdg-open opens no file that does not exist";
    // The terminal now has an editor to run, so the pair wins over xdg-open; only the part with a
    // blank is quoted.
    Program("b/editor");
    EXPECT_EQ(DefaultEditorFor(Path),
              "\"" + Dos("my bin/x-terminal-emulator") + "\" -e " + Dos("b/editor"));
    EXPECT_EQ(DefaultEditorFor(Path, true), DefaultEditorFor(Path));
}

TEST_F(DefaultEditorTest, NothingFoundGivesNoEditor) {
    // This editor needs a terminal to run in, so alone it counts for nothing.
    Program("a/editor");
    EXPECT_EQ(DefaultEditorFor(Path), "");
    EXPECT_EQ(DefaultEditorFor(""), "");
}
