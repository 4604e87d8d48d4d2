#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "filelist/CompareNames.h"
#include "filelist/FileList.h"
#include "memo/MemoReader.h"
#include "platform/DosPath.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

class FaultListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDriveTable({{'C', Temp.Path(), dtFixed}});
        ASSERT_TRUE(Temp.MakeDir("memo"));
    }
    void TearDown() override { ResetDriveTable(); }

    std::string Dir() const { return Temp.Join("memo"); }
    std::string Path(const std::string& native) const { return Dir() + "/" + native; }
    void Scan(const std::function<void()>& onFound = {}) {
        List.ScanDirectory(TNativePath(Dir()), "*.*", false, false, onFound);
    }
    void Refresh(const std::function<void()>& onStep = {}) {
        List.RefreshList(TNativePath(Dir()), "*.*", false, false, onStep);
    }
    // The native names of the rows, in row order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < List.FileCount(); ++i)
            rows.push_back(List.Row(i).Native);
        return rows;
    }
    // The regular files the folder holds now.
    std::set<std::string> OnDisk() const {
        std::set<std::string> names;
        SearchFiles(TestWorkers(), TNativePath(Dir()), "*.*",
                    [&](TFoundFile&& f) { names.insert(f.Native); });
        return names;
    }
    // Sorted, each file once, and every row a file that existed at some time.
    void ExpectSound(const std::set<std::string>& ever) const {
        const std::vector<std::string> rows = Rows();
        for (int i = 1; i < static_cast<int>(rows.size()); ++i)
            EXPECT_LE(CompareNames(List.Row(i - 1).Name, List.Row(i).Name), 0) << "row " << i;
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size())
            << "a file is listed twice";
        for (const std::string& row : rows)
            EXPECT_TRUE(ever.count(row)) << row << " never existed";
    }
    void ExpectInLine() const {
        const std::vector<std::string> rows = Rows();
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), OnDisk());
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    }

    TTempDir Temp;
    TFileList List{TestWorkers()};
};

// Another program deletes and creates files while the list is read: the list stays sound, and
// the next refresh brings it in line with the folder.
TEST_F(FaultListingTest, FilesVanishingAndAppearingDuringAScanAndARefresh) {
    // More files than one read of the folder returns, so that the changes fall mid-read.
    constexpr int Files = 1500;
    std::set<std::string> ever;
    for (int i = 0; i < Files; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        ASSERT_TRUE(Temp.Write("memo/" + name, name));
        ever.insert(name);
    }
    int step = 0;
    int calls = 0;
    auto churn = [&] {
        // Every fourth step takes one file away, brings one in and re-creates one under its old
        // name.
        if (calls++ % 4 != 0)
            return;
        const std::string gone = "f" + std::to_string((step * 7919) % Files) + ".txt";
        const std::string fresh = "n" + std::to_string(step) + ".txt";
        unlink(Path(gone).c_str());
        Temp.Write("memo/" + fresh, fresh);
        Temp.Write("memo/" + gone, "again");
        ever.insert(fresh);
        ++step;
    };
    Scan(churn);
    ExpectSound(ever);
    Refresh();
    ExpectInLine();

    Refresh(churn);
    ExpectSound(ever);
    Refresh();
    ExpectInLine();

    // Everything goes while a refresh runs.
    Refresh([&] {
        for (const std::string& name : OnDisk())
            unlink(Path(name).c_str());
    });
    ExpectSound(ever);
    Refresh();
    EXPECT_TRUE(List.IsEmpty());
}

// A listed file that became a folder, a FIFO, a socket or a dangling link: a refresh drops what is
// gone or a folder; nothing blocks, and memos of what is not a file are a single space.
TEST_F(FaultListingTest, AFileReplacedBehindTheListsBack) {
    for (const char* name : {"folder.txt", "fifo.txt", "socket.txt", "link.txt", "kept.txt"})
        ASSERT_TRUE(Temp.Write(std::string("memo/") + name, "memo"));
    Scan();
    ASSERT_EQ(List.FileCount(), 5);
    for (const char* name : {"folder.txt", "fifo.txt", "socket.txt", "link.txt"})
        ASSERT_EQ(unlink(Path(name).c_str()), 0);
    ASSERT_EQ(mkdir(Path("folder.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = Path("socket.txt");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(symlink("missing.txt", Path("link.txt").c_str()), 0);

    for (const char* name : {"folder.txt", "fifo.txt", "socket.txt", "link.txt"})
        EXPECT_EQ(ReadMemo(TNativePath(Path(name)), 64, false), " ") << name;
    Refresh();
    // The refresh keeps what still exists and is no folder (the FIFO and the socket); a scan
    // lists plain files only.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"fifo.txt", "kept.txt", "socket.txt"}));
    Scan();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"kept.txt"}));
    close(sock);
}

// What a folder may hold besides plain files is never listed; a link to a file is.
TEST_F(FaultListingTest, LinksFifosSocketsAndUnreadableFiles) {
    ASSERT_TRUE(Temp.Write("memo/plain.txt", "plain"));
    ASSERT_TRUE(Temp.Write("memo/secret.txt", "secret"));
    ASSERT_EQ(chmod(Path("secret.txt").c_str(), 0), 0);
    ASSERT_EQ(symlink("plain.txt", Path("good-link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", Path("dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop-b.txt", Path("loop-a.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop-a.txt", Path("loop-b.txt").c_str()), 0);
    ASSERT_EQ(symlink(".", Path("self").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);

    {
        TOtherUser user;
        Scan();
        EXPECT_EQ(Rows(), (std::vector<std::string>{"good-link.txt", "plain.txt", "secret.txt"}));
        EXPECT_EQ(ReadMemo(TNativePath(Path("good-link.txt")), 64, false), "plain");
        EXPECT_EQ(ReadMemo(TNativePath(Path("secret.txt")), 64, false), " ");
    }
    ASSERT_EQ(unlink(Path("plain.txt").c_str()), 0);
    Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"secret.txt"}));
}

// Names with any bytes a file system allows are listed once each, and both the row's native name
// and its DOS path (what the editor is given) reach that very file.
TEST_F(FaultListingTest, OddNamesAreListedOnceAndReachTheirFile) {
    const std::vector<std::string> names = {
        "new\nline.txt",
        "quote\"d'.txt",
        "back\\slash.txt",
        "bad\xFF\xFE.txt",
        "\x83\x5C\x95\x5C.txt", // "ソ表" in raw Shift-JIS: two trail bytes 0x5C
        "caf\xE9.txt",          // Latin-1: a lone lead byte before the dot
        "\xE9t\xE9",            // Latin-1: a lone lead byte at the end
        "tab\there.txt",
        "semi;colon $(x) `y` |z&.txt",
        " leading space.txt",
        "trailing dot.",
        "-dash.txt",
        "*star?.txt",
        "a:b.txt",
        "\xE3\x83\xA1\xE3\x83\xA2.txt", // メモ.txt
        "tag.txt",
        "tag\xF3\xA0\x81\xA1.txt", // a tag character, which iconv drops without a trace
    };
    for (const std::string& name : names)
        ASSERT_TRUE(Temp.Write("memo/" + name, "memo of " + name));
    Scan();
    std::vector<std::string> rows = Rows();
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()),
              std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(rows.size(), names.size());
    const std::string curDir = (NativeToDos(TNativePath(Dir())) + "\\").Str();
    for (int i = 0; i < List.FileCount(); ++i) {
        const TFileRow& row = List.Row(i);
        const std::string native = Path(row.Native);
        EXPECT_EQ(ReadMemo(TNativePath(native), 255, false),
                  MemoOfText("memo of " + row.Native, 255, false));
        EXPECT_TRUE(FileExists(TDosPath(curDir + row.Name))) << row.Native;
        struct stat a, b;
        ASSERT_EQ(stat(native.c_str(), &a), 0);
        ASSERT_EQ(stat(DosToNative(TDosPath(curDir + row.Name)).CStr(), &b), 0) << row.Native;
        EXPECT_EQ(a.st_ino, b.st_ino) << row.Native << " is reached through another name";
    }
    // Masks see the names as listed: the Latin-1 "é" no longer takes the dot after it.
    int txt = 0;
    SearchFiles(TestWorkers(), TNativePath(Dir()), "*.txt", [&](TFoundFile&&) { ++txt; });
    EXPECT_EQ(txt, 15);
}

} // namespace
