/*
 * Checks how a file list is written out as fixed-width text, either to a file or to a printer, and
 * what progress is reported on the way. A test fills a TFileList with made-up entries, passes it
 * through OutputList with a null printer for an export or a recording one for paper, and compares
 * the bytes or the drawn texts with lines built by hand. The steps of TListOutput are also driven
 * directly, where BeginOutput comes first, then OutputLine per row, then EndOutput or AbortOutput.
 * Listed files and the written target live in separate temporary folders, so leftovers beside the
 * target can be spotted.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "filelist/FileList.h"
#include "memo/MemoReader.h"
#include "output/ListOutput.h"
#include "output/ListenerRelay.h"
#include "output/OutputError.h"
#include "output/OutputList.h"
#include "output/OutputListener.h"
#include "output/Printer.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

// The folder as the output shows it. The memos are read from the temporary folder that Source()
// passes as the native directory, so this DOS path need not exist.
const std::string ListDir = "C:\\MEMO\\";
// The info text of every listed file: 5 bytes, written at 2007-03-04 05:06:06.
const std::string Info = "     5 2007-03-04 05:06:06"; // 26 bytes
// Packed DOS date and time: years since 1980 from bit 25, then month, day, hour, minute and
// two-second units. 27 gives 2007 and the final 3 gives 6 seconds, which must agree with the text
// in Info.
constexpr uint32_t InfoTime = (27u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 3u;

// Flattens the calls into one list of strings, so a single comparison covers both their arguments
// and their order across the different kinds of call.
class TRecordingListener : public TOutputListener {
public:
    std::vector<std::string> Events;
    void SetStatus(const std::string& text) override { Events.push_back("status " + text); }
    void SetPages(const std::string& text) override { Events.push_back("pages " + text); }
    void SetDir(const std::string& text) override { Events.push_back("dir " + text); }
    void Started(bool exporting) override { Events.push_back(Kind("started", exporting)); }
    void Finished(bool exporting) override { Events.push_back(Kind("finished", exporting)); }
    void Aborted() override { Events.push_back("aborted"); }

private:
    // Joins the call's name with the kind of output, so Started(true) is recorded as "started
    // export" and Finished(false) as "finished print".
    static std::string Kind(const char* what, bool exporting) {
        return std::string(what) + (exporting ? " export" : " print");
    }
};

// A page of a chosen size on which every byte is CharWidth pixels wide.
class TRecordingPrinter : public TPrinter {
public:
    // Page here is the printer's own sheet count, which differs from the page number in the header
    // when a range leaves pages out.
    struct TText {
        int Page, X, Y;
        std::string Text;
    };
    int Width = 2000, Height = 3000, Dpi = 144, CharWidth = 10;
    std::set<int> Range; // the pages to print, empty for all
    std::vector<TText> Texts;
    std::string FontName;
    int FontPoints = 0;
    bool FixedPitch = false;
    // Counted rather than flagged, so that a job begun or ended twice would show.
    int Jobs = 0, Ends = 0;
    std::string Title;

    void BeginDoc(const std::string& title) override {
        Title = title;
        ++Jobs;
        // Sheets count from 1 once a job has begun; the 0 before that marks a text drawn outside a
        // job.
        Page = 1;
    }
    void EndDoc() override { ++Ends; }
    void NewPage() override { ++Page; }
    int PageNumber() const override { return Page; }
    // The range holds page numbers of the list, not sheets: with {2, 3} page 1 is refused although
    // nothing has been drawn yet.
    bool PrintsPage(int page) const override { return Range.empty() || Range.count(page) > 0; }
    int PageWidth() const override { return Width; }
    int PageHeight() const override { return Height; }
    int VerticalDpi() const override { return Dpi; }
    void SetFont(const std::string& name, int points, bool fixedPitch) override {
        FontName = name;
        FontPoints = points;
        FixedPitch = fixedPitch;
    }
    // Measures bytes, so a double-byte character is 20 pixels wide at the default CharWidth, twice
    // a half-width one, as in a fixed-pitch font.
    int TextWidth(const std::string& text) override {
        return static_cast<int>(text.size()) * CharWidth;
    }
    void TextOut(int x, int y, const std::string& text) override {
        Texts.push_back({Page, x, y, text});
    }

private:
    int Page = 0;
};

struct TEntry {
    std::string Name;   // CP932
    std::string Native; // on disk
};

// Gives the entries one size and time, so that Info is the right info text for them whether or not
// the file exists on disk. Name is what gets listed and Native is what gets opened, and the two
// may differ.
void Fill(TFileList& list, const std::vector<TEntry>& entries) {
    for (const TEntry& e : entries) {
        TFoundFile found;
        found.Name = e.Name;
        found.Native = e.Native;
        found.Size = 5;
        found.Time = InfoTime;
        list.AppendEntry(found, false);
    }
}

// Pads with blanks or cuts to exactly width bytes: "a.txt" at 16 gets 11 blanks. It counts bytes,
// so a cut can fall inside a double-byte character.
std::string Field(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

class ListOutputTest : public ::testing::Test {
protected:
    TTempDir Files;
    TTempDir Out;

    std::string OutPath() const { return Out.Path() + "/list.txt"; }

    // Name is the path shown in progress texts and errors, while Native is the file really
    // written. Tests that need a failing target replace Native and keep Name.
    TOutputTarget Target() const {
        TOutputTarget target;
        target.Name = "C:\\OUT\\list.txt";
        target.Native = TNativePath(OutPath());
        return target;
    }

    // The list is passed by address, so it has to outlive the returned source.
    TListSource Source(const TFileList& list, bool logical = true, int memoLength = 64) const {
        return {&list, TDosPath(ListDir), TNativePath(Files.Path()), logical, memoLength};
    }

    // The null printer selects the export to a file. An EOutputError is not caught here and so
    // reaches the caller, while a failed read back marks the test as failed and returns what was
    // read.
    std::string Export(const TFileList& list, const TOutputSettings& settings = {},
                       bool logical = true, int memoLength = 64,
                       TOutputListener* listener = nullptr) {
        OutputList(Source(list, logical, memoLength), settings, Target(), nullptr, listener);
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(TNativePath(OutPath()), bytes));
        return bytes;
    }
};

TEST_F(ListOutputTest, ExportWritesTheDirectoryAnEmptyLineAndOneFixedLinePerRow) {
    Files.Write("a.txt", "hello\r\nworld\r\n");
    Files.Write("abcdefghijklmno\xE3\x81\x82.txt", "x"); // あ: 0x82 0xA0 in CP932
    Files.Write("p.htm", "<html><b>Hi</b> there</html>");
    Out.Write("list.txt", std::string(5000, 'z')); // replaced, not appended to
    TFileList list(TestWorkers());
    Fill(list, {{"a.txt", "a.txt"},
                {"abcdefghijklmno\x82\xA0.txt", "abcdefghijklmno\xE3\x81\x82.txt"},
                {"gone.txt", "gone.txt"},
                {"p.htm", "p.htm"}});

    std::string expected = ListDir + "\r\n\r\n";
    // The two line ends in the file have each become one blank in the memo, which explains the
    // blank before the CR LF.
    expected += Field("a.txt", 16) + " " + Info + "  hello world \r\n";
    expected += "abcdefghijklmno\x82 " + Info + "  x\r\n"; // cut between the two bytes
    // A file that can't be opened has a memo of one blank, so three blanks follow the info: two
    // separators and the memo.
    expected += Field("gone.txt", 16) + " " + Info + "   \r\n";
    expected += Field("p.htm", 16) + " " + Info + "  Hi there\r\n";
    EXPECT_EQ(Export(list), expected);
}

// On paper the half character a cut leaves is one half-width blank, so the columns after it stay;
// whole double-byte characters are printed as they are (the export keeps the bytes, above).
TEST_F(ListOutputTest, APrintedCutLeavesABlankInPlaceOfTheHalfCharacter) {
    Files.Write("cut.txt", "x");
    Files.Write("whole.txt", "x");
    TFileList list(TestWorkers());
    // The first name is 15 + 2 = 17 bytes and loses its last byte at the field width of 16; the
    // second is 14 + 2 = 16 bytes and just fits. The disk names are plain because they play no
    // part in the printed text.
    Fill(list,
         {{"abcdefghijklmno\x82\xA0.txt", "cut.txt"}, {"abcdefghijklmn\x82\xA0.txt", "whole.txt"}});
    TRecordingPrinter printer;
    OutputList(Source(list), {}, {}, &printer, nullptr);
    // The page header comes first, so the rows start at index 1.
    ASSERT_EQ(printer.Texts.size(), 3u);
    EXPECT_EQ(printer.Texts[1].Text, "abcdefghijklmno  " + Info + "  x");
    EXPECT_EQ(printer.Texts[2].Text, "abcdefghijklmn\x82\xA0 " + Info + "  x");
}

// Many rows: the memos are read many at once and each line still carries its own row's memo,
// as a read of the file's path alone gives it; with the folder gone every memo is that of a
// file that can't be opened.
TEST_F(ListOutputTest, ExportOfManyFilesGivesEachRowItsOwnMemoInRowOrder) {
    // The texts repeat every 6 rows and the .htm names every 7, so within 42 rows each text occurs
    // under both kinds of name. They cover line ends, tags, UTF-8 with a byte order mark,
    // double-byte bytes, a long run of blanks and nothing but the number.
    const std::string texts[] = {
        "plain\r\ntext",    "<p>tagged</p> page",           "\xEF\xBB\xBF日本語",
        "\x93\xFA\x96\x7B", std::string(300, ' ') + "late", ""};
    std::vector<TEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "f" + std::to_string(i) + (i % 7 == 0 ? ".htm" : ".txt");
        ASSERT_TRUE(Files.Write(name, texts[i % 6] + std::to_string(i)));
        entries.push_back({name, name});
    }
    // A directory and a symbolic link under the names of ordinary files. The link's target is
    // relative and resolves within the same folder, to the f1.txt written above.
    ASSERT_TRUE(Files.MakeDir("dir.txt"));
    ASSERT_EQ(symlink("f1.txt", (Files.Path() + "/link.txt").c_str()), 0);
    // Placed in the middle, so that a row which is no regular file would also reveal memos shifted
    // onto the neighbouring rows.
    entries.insert(entries.begin() + 500, {{"dir.txt", "dir.txt"}, {"link.txt", "link.txt"}});
    TFileList list(TestWorkers());
    Fill(list, entries);

    // Builds the export from one ReadMemo call per row, made one after the other, as the reference
    // for the parallel reading. Without the folder the memo is the single blank of a file that
    // can't be opened.
    auto expected = [&](bool folderThere) {
        std::string bytes = ListDir + "\r\n\r\n";
        for (const TEntry& e : entries) {
            const std::string memo =
                folderThere
                    ? ReadMemo(TNativePath(Files.Path() + "/" + e.Native), 40, IsHtmlFile(e.Name))
                    : " ";
            bytes += Field(e.Name, 16) + " " + Info + "  " + memo + "\r\n";
        }
        return bytes;
    };
    EXPECT_EQ(Export(list, {}, true, 40), expected(true));

    TListSource source = Source(list, true, 40);
    // This folder was never made, so the rows stay the same and only their memos change.
    source.NativeDir = TNativePath(Files.Path() + "/gone");
    OutputList(source, {}, Target(), nullptr, nullptr);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(TNativePath(OutPath()), bytes));
    EXPECT_EQ(bytes, expected(false));
}

// The 46 blanks are an empty name field of 16, a separator, an empty info field of 26, two more
// separators and a memo of one blank.
TEST_F(ListOutputTest, EmptyListGivesOneLineOfSpacesAndTheDirectorysMemo) {
    TFileList list(TestWorkers());
    EXPECT_EQ(Export(list), ListDir + "\r\n\r\n" + std::string(46, ' ') + "\r\n");
}

TEST_F(ListOutputTest, FieldWidthsMemoWidthAndTagsFollowTheSettings) {
    Files.Write("p.htm", "<b>Hi</b> there, a longer memo");
    Files.Write("n.txt", "note");
    struct TCase {
        const char* What;
        int NameLen, InfoLen;
        bool Logical;
        int MemoLength;
        std::string Name, Line;
    };
    // The info padded to 30 gains 4 blanks, which with the 2 separators makes the 6 before "note".
    // Widths count after the tags are removed, so 8 keeps "Hi there". With a memo length of 0 a
    // readable file gives an empty memo, but the missing x.txt still gives its one blank.
    const std::vector<TCase> cases = {
        {"info cut", 16, 20, true, 64, "n.txt",
         Field("n.txt", 16) + " " + Info.substr(0, 20) + "  note"},
        {"info padded", 16, 30, true, 64, "n.txt", Field("n.txt", 16) + " " + Info + "      note"},
        {"name cut", 3, 26, true, 64, "n.txt", "n.t " + Info + "  note"},
        {"tags kept", 5, 26, false, 64, "p.htm",
         "p.htm " + Info + "  <b>Hi</b> there, a longer memo"},
        {"tags left out", 5, 26, true, 64, "p.htm", "p.htm " + Info + "  Hi there, a longer memo"},
        {"memo width", 5, 26, true, 8, "p.htm", "p.htm " + Info + "  Hi there"},
        {"no memo room", 5, 26, true, 0, "n.txt", "n.txt " + Info + "  "},
        {"unreadable at no room", 5, 26, true, 0, "x.txt", "x.txt " + Info + "   "},
    };
    for (const TCase& c : cases) {
        TFileList list(TestWorkers());
        Fill(list, {{c.Name, c.Name}});
        TOutputSettings settings;
        settings.NameLen = c.NameLen;
        settings.InfoLen = c.InfoLen;
        EXPECT_EQ(Export(list, settings, c.Logical, c.MemoLength),
                  ListDir + "\r\n\r\n" + c.Line + "\r\n")
            << c.What;
    }
}

TEST_F(ListOutputTest, ExportReportsItsProgress) {
    TFileList list(TestWorkers());
    TRecordingListener listener;
    Export(list, {}, true, 64, &listener);
    // The three texts are set before the start is told, so a window that opens on Started already
    // has them. For an export the pages text carries the target's shown name instead of a page
    // number.
    std::vector<std::string> expected = {"status " + Sjis("一覧出力中"),
                                         "pages " + Sjis("出力先 : ") + "C:\\OUT\\list.txt",
                                         "dir " + Sjis("現在のパス : ") + ListDir,
                                         "started export",
                                         "status " + Sjis("一覧出力完了"),
                                         "finished export"};
    EXPECT_EQ(listener.Events, expected);
}

// What a worker's output tells reaches the window in order, its end only once the output is
// over; a call handed on that runs the event loop (and so the next progress call) while the
// worker tells more hands on nothing out of turn.
TEST_F(ListOutputTest, TheRelayHandsOnInOrderAndTheEndOnlyOnceOver) {
    // Deliver's second argument tells whether the output is over. Until it is true, the end and
    // whatever was told after it stay queued.
    TListenerRelay relay;
    // Stands in for a window whose handler runs the event loop: while Started is being handed on,
    // the worker tells "q" and a nested Deliver is made.
    struct TNesting : TRecordingListener {
        TListenerRelay* Relay = nullptr;
        void Started(bool exporting) override {
            TRecordingListener::Started(exporting);
            Relay->SetPages("q");
            Relay->Deliver(*this, false);
        }
    } window;
    window.Relay = &relay;
    relay.SetStatus("s");
    relay.Started(true);
    relay.SetPages("p");
    relay.Deliver(window, false);
    // The nested call handed on nothing, as "p" was still waiting, and the outer one stopped at
    // what was queued when it began. "q" therefore waits for the next Deliver.
    EXPECT_EQ(window.Events, (std::vector<std::string>{"status s", "started export", "pages p"}));
    relay.Finished(true);
    relay.SetDir("late");
    relay.Deliver(window, false);
    // Only "q" was added to the first three. "late" is held back too, because handing it on would
    // let it overtake the end.
    EXPECT_EQ(window.Events.size(), 4u) << "the end was handed on before the output was over";
    relay.Deliver(window, true);
    EXPECT_EQ(window.Events, (std::vector<std::string>{"status s", "started export", "pages p",
                                                       "pages q", "finished export", "dir late"}));
}

TEST_F(ListOutputTest, TargetThatCanNotBeCreatedFailsBeforeAnythingIsShown) {
    TFileList list(TestWorkers());
    TRecordingListener listener;
    TOutputTarget target = Target();
    // The parent folder doesn't exist, so creating the file fails. The target has to be opened
    // before the listener is told anything, or a progress window would appear for an output that
    // never began.
    target.Native = TNativePath(Out.Path() + "/missing/list.txt");
    try {
        OutputList(Source(list), {}, target, nullptr, &listener);
        FAIL() << "no error raised";
    } catch (const EOutputError& e) {
        EXPECT_EQ(std::string(e.what()), "C:\\OUT\\list.txt" + Sjis(" に書き込めません"));
    }
    EXPECT_TRUE(listener.Events.empty());
}

// The count includes ".", ".." and the descriptor opendir itself uses. That surplus is the same in
// both calls, so the results are fit for comparing with each other but not as an exact number.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

TEST_F(ListOutputTest, FailedWriteIsRaisedAndClosesTheFile) {
    TFileList list(TestWorkers());
    TRecordingListener listener;
    TOutputTarget target = Target();
    // This Linux device can be opened but refuses writes as if the disk were full. Unlike the
    // missing folder, the failure therefore comes after progress has been told, and the listener
    // must hear of the abort last.
    target.Native = TNativePath("/dev/full");
    int before = OpenDescriptors();
    EXPECT_THROW(OutputList(Source(list), {}, target, nullptr, &listener), EOutputError);
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_FALSE(listener.Events.empty());
    EXPECT_EQ(listener.Events.back(), "aborted");
}

// Sorted, because readdir promises no order. A folder that can't be opened gives an empty result,
// which differs from the expected single name and so fails the comparison.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The target takes the new list only when it is whole: while the lines are written, and after an
// abandoned export, the old file is there as it was and nothing else.
TEST_F(ListOutputTest, TheTargetIsReplacedOnlyWhenTheExportIsWhole) {
    const std::string old = "C:\\OLD\\\r\n\r\nthe last export\r\n";
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "finished");
        ASSERT_TRUE(Out.Write("list.txt", old));
        TListOutput output;
        // Drives the steps one by one, since OutputList would finish before the target could be
        // looked at half way.
        output.BeginOutput({}, Target(), TDosPath(ListDir), 64, nullptr);
        for (int i = 0; i < 1000; ++i)
            output.OutputLine("f" + std::to_string(i), Info, false,
                              TNativePath(Files.Join("missing")));
        std::string now;
        ASSERT_TRUE(ReadWholeFile(TNativePath(OutPath()), now));
        EXPECT_EQ(now, old) << "the target was written in place";
        // The unfinished list must not show under a name of its own either, even while it is being
        // written.
        EXPECT_EQ(Entries(Out.Path()), std::vector<std::string>{"list.txt"});
        if (abandon)
            output.AbortOutput();
        else
            output.EndOutput();
        ASSERT_TRUE(ReadWholeFile(TNativePath(OutPath()), now));
        // A finished export has 8 bytes of directory, 4 for two CR LF pairs and 1000 lines of 48
        // bytes, 48012 in all.
        if (abandon)
            EXPECT_EQ(now, old);
        else
            EXPECT_EQ(now.size(), ListDir.size() + 4 + 1000 * (16 + 1 + 26 + 2 + 1 + 2));
        EXPECT_EQ(Entries(Out.Path()), std::vector<std::string>{"list.txt"});
    }
}

// A write that fails part way (a full disk, here a file-size limit) leaves the old file whole, and
// a new target not at all.
TEST_F(ListOutputTest, WriteFailingPartWayKeepsTheOldFileWhole) {
    TFileList list(TestWorkers());
    std::vector<TEntry> entries;
    for (int i = 0; i < 1000; ++i)
        entries.push_back({"f" + std::to_string(i), "f" + std::to_string(i)});
    Fill(list, entries);
    // The good export serves twice: it is the old file that has to survive, and its length shows
    // that the limit of 20000 below falls in the middle of the writing.
    const std::string full = Export(list);
    ASSERT_GT(full.size(), 40000u);

    const rlim_t limit = 20000;
    // The size limit holds for a whole process, and a lowered hard limit can't be raised again
    // without privilege, so it is set in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with an error, which the output can then raise.
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        int raised = 0;
        for (const std::string& name : {OutPath(), Out.Path() + "/new.txt"}) {
            TOutputTarget target = Target();
            target.Native = TNativePath(name);
            try {
                OutputList(Source(list), {}, target, nullptr, nullptr);
            } catch (const EOutputError&) {
                ++raised;
            }
        }
        // Leaves without running the fixture's destructors or exit handlers, which are the
        // parent's business. The code is 0 only if both targets raised an error.
        _exit(raised == 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Tells a child killed by a signal from one that ended by itself; only then does the exit
    // status mean anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write was not raised";
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(TNativePath(OutPath()), kept));
    EXPECT_EQ(kept, full);
    // Neither new.txt nor a partly written file may remain.
    EXPECT_EQ(Entries(Out.Path()), std::vector<std::string>{"list.txt"});
}

// Header at PosTop; lines c + PosGap apart, the first 2 * PosGap below the header's bottom. With
// 10 points at 144 dpi c is 20, so the lines of a page start at 260, 310, 360, ...
TEST_F(ListOutputTest, LineReachingTheBottomMarginStartsTheNextPageWithItsHeader) {
    TFileList list(TestWorkers());
    Fill(list, {{"r0", "r0"}, {"r1", "r1"}, {"r2", "r2"}, {"r3", "r3"}, {"r4", "r4"}});
    TOutputSettings settings;
    settings.FontName = "Mono";
    settings.FontSize = 10;
    // At 610 the limit is 430, which the fourth line's bottom only equals, so it moves on; one
    // pixel more keeps it. At 560 the limit is 380, equal to the third line's bottom of 260 + 2 *
    // 50 + 20, so two lines fit.
    struct TCase {
        int Height;
        int PerPage;
    };
    // The fourth line's bottom is 260 + 3 * 50 + 20 = 430: it stays while 430 < Height - PosTop.
    for (TCase c : {TCase{610, 3}, TCase{611, 4}, TCase{560, 2}}) {
        TRecordingPrinter printer;
        printer.Height = c.Height;
        TRecordingListener listener;
        OutputList(Source(list), settings, {}, &printer, &listener);

        using TPrinted = std::tuple<int, int, int, std::string>;
        std::vector<TPrinted> expected;
        // Page 0 is reported before the first page begins, so the listener sees one text more than
        // there are pages.
        std::vector<std::string> pages = {Sjis("ページ : 0")};
        for (int i = 0; i < 5; ++i) {
            int page = i / c.PerPage + 1;
            // The header is drawn just before a page's first row. With 3 lines a page, row 4
            // belongs to page 2 at height 310.
            if (i % c.PerPage == 0) {
                pages.push_back(Sjis("ページ : ") + std::to_string(page));
                expected.emplace_back(page, 180, 180, ListDir + "  (" + pages.back() + ")");
            }
            expected.emplace_back(page, 180, 260 + 50 * (i % c.PerPage),
                                  Field("r" + std::to_string(i), 16) + " " + Info + "   ");
        }
        std::vector<TPrinted> printed;
        for (const auto& t : printer.Texts)
            printed.emplace_back(t.Page, t.X, t.Y, t.Text);
        EXPECT_EQ(printed, expected) << "page height " << c.Height;
        EXPECT_EQ(printer.Jobs, 1);
        EXPECT_EQ(printer.Ends, 1);
        EXPECT_EQ(printer.FontName, "Mono");
        EXPECT_EQ(printer.FontPoints, 10);
        EXPECT_TRUE(printer.FixedPitch);

        std::vector<std::string> shownPages;
        for (const std::string& e : listener.Events)
            if (e.rfind("pages ", 0) == 0)
                shownPages.push_back(e.substr(6));
        EXPECT_EQ(shownPages, pages) << "page height " << c.Height;
        // Guards the size() - 2 below, which would wrap around on a shorter list.
        ASSERT_GE(listener.Events.size(), 2u);
        EXPECT_EQ(listener.Events.front(), "status " + Sjis("一覧印刷中"));
        EXPECT_EQ(listener.Events[listener.Events.size() - 2], "status " + Sjis("一覧印刷完了"));
        EXPECT_EQ(listener.Events.back(), "finished print");
    }
}

// Pages outside the chosen range are laid out but not drawn: the printed ones keep their numbers
// and their rows, on sheets of their own.
TEST_F(ListOutputTest, OnlyTheChosenPagesArePrinted) {
    TFileList list(TestWorkers());
    std::vector<TEntry> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({"r" + std::to_string(i), "r" + std::to_string(i)});
    Fill(list, rows);
    TOutputSettings settings;
    settings.FontSize = 10;
    struct TCase {
        std::set<int> Range;
        std::vector<int> Pages; // printed, in order; 3 rows a page, 4 pages in all
    };
    // Ten rows make three full pages and a fourth with one row. The ranges cover neighbours, a
    // gap, the last page alone, everything, and a page past the end.
    const std::vector<TCase> cases = {
        {{2, 3}, {2, 3}}, {{1, 4}, {1, 4}}, {{4}, {4}}, {{1, 2, 3, 4}, {1, 2, 3, 4}}, {{7}, {}}};
    const std::string noPage = Sjis("選んだページは一覧にありません（一覧は 4 ページです）");
    for (const TCase& c : cases) {
        TRecordingPrinter printer;
        printer.Height = 610; // three lines a page
        printer.Range = c.Range;
        TRecordingListener listener;
        // A range past the end prints nothing and says how many pages there are.
        std::string error;
        try {
            OutputList(Source(list), settings, {}, &printer, &listener);
        } catch (const EOutputError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Pages.empty() ? noPage : "");
        EXPECT_EQ(printer.Title, Sjis("ヴェリトル - ") + ListDir);

        using TPrinted = std::tuple<int, int, std::string>;
        std::vector<TPrinted> expected;
        // The sheet follows the position in the chosen pages, the header text the page of the
        // list. With {2, 3}, sheet 1 carries page 2 with rows 3 to 5.
        for (size_t sheet = 0; sheet < c.Pages.size(); ++sheet) {
            const int page = c.Pages[sheet];
            const int s = static_cast<int>(sheet) + 1;
            expected.emplace_back(s, 180,
                                  ListDir + "  (" + Sjis("ページ : ") + std::to_string(page) + ")");
            // The upper bound stops at the 10 rows there are, so page 4 expects row 9 alone.
            for (int i = (page - 1) * 3; i < std::min(page * 3, 10); ++i)
                expected.emplace_back(s, 260 + 50 * (i % 3),
                                      Field("r" + std::to_string(i), 16) + " " + Info + "   ");
        }
        std::vector<TPrinted> printed;
        for (const auto& t : printer.Texts)
            printed.emplace_back(t.Page, t.Y, t.Text);
        EXPECT_EQ(printed, expected) << testing::PrintToString(c.Range);
        EXPECT_EQ(printer.Jobs, 1);
        EXPECT_EQ(printer.Ends, 1);
        // The progress still counts every page laid out.
        EXPECT_EQ(listener.Events[listener.Events.size() - (c.Pages.empty() ? 2 : 3)],
                  "pages " + Sjis("ページ : 4"));
    }
}

// A page takes at least one line even where none fits; otherwise the output would keep turning
// pages. Two rows thus give a header and a row on each of two pages.
TEST_F(ListOutputTest, PageTooShortForAnyLineWastesNoBlankPage) {
    TFileList list(TestWorkers());
    Fill(list, {{"r0", "r0"}, {"r1", "r1"}});
    TRecordingPrinter printer;
    printer.Height = 190; // 190 - 180 leaves less than one line of 18 pixels
    OutputList(Source(list), {}, {}, &printer, nullptr);
    ASSERT_EQ(printer.Texts.size(), 4u);
    EXPECT_EQ(printer.Texts[0].Page, 1);
    EXPECT_EQ(printer.Texts[1].Page, 1);
    EXPECT_EQ(printer.Texts[2].Page, 2);
    EXPECT_EQ(printer.Texts[3].Page, 2);
}

TEST_F(ListOutputTest, PrintedMemoWidthFollowsThePageAndIsCappedAt255Columns) {
    Files.Write("long.txt", std::string(300, 'x'));
    struct TCase {
        int PageWidth, CharWidth, NameLen, InfoLen, MemoWidth;
    };
    // The memo gets the columns left after the name, the info and 3 separators: 100 - (16 + 1 + 26
    // + 2) = 55, and 255 - 45 = 210 once capped. The 360 pixels are twice the default left
    // position of 180. At 700 there are 34 columns, hence 34 - 45 = -11.
    const std::vector<TCase> cases = {
        {1360, 10, 16, 26, 55},                           // (1360 - 360) / 10 = 100 columns
        {10000, 10, 16, 26, 210},                         // 964 columns, capped at 255
        {10000, 10, 20, 30, 202}, {1360, 0, 16, 26, 210}, // a width of 0 counts as 1
        {700, 10, 16, 26, -11},                           // no room: an empty memo
    };
    for (const TCase& c : cases) {
        TRecordingPrinter printer;
        printer.Width = c.PageWidth;
        printer.CharWidth = c.CharWidth;
        TOutputSettings settings;
        settings.NameLen = c.NameLen;
        settings.InfoLen = c.InfoLen;
        TListOutput output;
        // The 64 passed as memo length doesn't limit a printed memo, as the expected widths of 202
        // and 210 show.
        output.BeginOutput(settings, {}, TDosPath(ListDir), 64, &printer);
        EXPECT_EQ(output.MemoWidth(), c.MemoWidth) << c.PageWidth << "/" << c.CharWidth;
        output.OutputLine("long.txt", Info, false, TNativePath(Files.Path() + "/long.txt"));
        output.EndOutput();
        ASSERT_EQ(printer.Texts.size(), 2u);
        // A negative memo width counts as 0 here, so the narrow page prints just the 45 bytes of
        // fields.
        size_t fields = c.NameLen + 1 + c.InfoLen + 2;
        EXPECT_EQ(printer.Texts[1].Text.size(), fields + std::max(c.MemoWidth, 0))
            << c.PageWidth << "/" << c.CharWidth;
    }
}

TEST_F(ListOutputTest, PrintSettingsComeFromThePrintSectionWithTheWindowFontAsDefault) {
    // Covers a decimal number, a hexadecimal one (0x10 is 16) and a value that is no number, which
    // falls back to the default of 26. PosLeft, PosTop and the font size are left out and so take
    // their defaults.
    Files.Write("V.INI", "[Print]\r\nNameLen=20\r\nPosGap=0x10\r\nFontName=Mono\r\n"
                         "InfoLen=wide\r\n");
    TIniFile ini(NativeToDos(TNativePath(Files.Path() + "/V.INI")));
    TOutputSettings s = LoadPrintSettings(ini, "Window font", 11);
    EXPECT_EQ(s.NameLen, 20);
    EXPECT_EQ(s.InfoLen, 26);
    EXPECT_EQ(s.PosLeft, 180);
    EXPECT_EQ(s.PosTop, 180);
    EXPECT_EQ(s.PosGap, 16);
    EXPECT_EQ(s.FontName, "Mono");
    EXPECT_EQ(s.FontSize, 11);

    // This file doesn't exist, which counts as having no settings rather than as an error.
    TIniFile none(NativeToDos(TNativePath(Files.Path() + "/none.INI")));
    TOutputSettings d = LoadPrintSettings(none, "Window font", 11);
    EXPECT_EQ(d.FontName, "Window font");
    EXPECT_EQ(d.NameLen, 16);
}

} // namespace
