/*
 * Repeats each copy or move with a kill at the first system call, then the second, and so on until
 * a run finishes by itself. After every kill it inspects the target, the source and the target's
 * folder, then makes another write there to see that leftovers are cleared. The whole series runs
 * once with unnamed temporaries where possible and once with named ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/AtomicFile.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"

namespace {

// The letter depends on the offset and on the 4096-byte block, so a missing or misplaced piece
// shows up in a plain comparison. Offset 0 gives 'a', offset 1 gives 'h', and offset 4096 gives
// 'v', as (28672 + 1) % 26 is 21.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return text;
}

// A leading dot is what marks a temporary file here; neither dst.txt nor next.txt has one.
bool HasHidden(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("."))
            return true;
    return false;
}

struct TCrashCase {
    const char* Name;
    std::function<TResult(const TNativePath& src, const TNativePath& dst, TTemporary temporary)>
        Run;
    bool OldTarget; // the target exists before
    // Sends the target to the other file system.
    bool Moves;
};

// A copy or a move killed at any step: the target is absent or old and whole, or new and whole; the
// source is whole (where a move left it); and no temporary file outlives the next write in the
// target's folder. With an unnamed temporary only the moment it has a name on its way over an
// existing target can leave one at all.
TEST(FaultCopyCrashTest, AKilledCopyOrMoveLeavesWholeFilesAndNoTemporary) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("src"));
    ASSERT_TRUE(temp.MakeDir("out"));
    TOtherFsDir other(temp.Path());
    const std::string data = Pattern(1 << 20);
    const std::string oldText = "the old target";
    const TCrashCase cases[] = {
        {"copy over a file",
         [](const TNativePath& s, const TNativePath& d, TTemporary t) {
             return CopyFileNativeShown(s, d, {}, t);
         },
         true, false},
        {"copy to a new name",
         [](const TNativePath& s, const TNativePath& d, TTemporary t) {
             return CopyFileNoReplaceNativeShown(s, d, {}, t);
         },
         false, false},
        {"move to another file system",
         [](const TNativePath& s, const TNativePath& d, TTemporary t) {
             return MoveFileNativeShown(s, d, {}, t);
         },
         false, true},
    };
    for (const bool named : {false, true})
        for (const TCrashCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (named ? ", named temporary" : ""));
            // Recorded as a failure, but the loop goes on so that the copy cases still run.
            if (c.Moves && other.Path().empty()) {
                ADD_FAILURE() << "no other file system at /dev/shm";
                continue;
            }
            const std::string src = temp.Join("src/src.txt");
            const std::string dir = c.Moves ? other.Path() : temp.Join("out");
            const std::string dst = dir + "/dst.txt";
            int leftBehind = 0;
            TKillOutcome outcome = TKillOutcome::Killed;
            // The bound stops a run that never finishes; the outcome is then still Killed and the
            // check after the loop fails.
            for (int n = 1; outcome == TKillOutcome::Killed && n < 1000; ++n) {
                std::filesystem::remove(dst);
                // A move killed after it removed its source, or one that was completed, leaves
                // none for the next round.
                if (!std::filesystem::exists(src)) {
                    ASSERT_TRUE(WriteFileAtomic(TNativePath(src), data));
                }
                if (c.OldTarget) {
                    ASSERT_TRUE(WriteFileAtomic(TNativePath(dst), oldText));
                }
                // Taken only after the source is back in place, since it is the state that the
                // check for losses compares with.
                TFileCensus census({temp.Join("src")});
                // Stays negative if no call is reported, which the check on hidden files below
                // accepts.
                long killedCall = -1;
                outcome = RunKilledAtCall(
                    n,
                    [&] {
                        c.Run(TNativePath(src), TNativePath(dst),
                              named ? TTemporary::Named : TTemporary::UnnamedWherePossible);
                    },
                    &killedCall);
                if (outcome == TKillOutcome::NoTracing)
                    GTEST_SKIP() << "system calls can't be traced here";
                std::string now;
                const bool there = ReadWholeFile(TNativePath(dst), now);
                // For an existing target, absence is a failure too: the old text must stay until
                // the new data replaces it. Without one, the file must be either missing or
                // complete.
                EXPECT_TRUE(now == data || (c.OldTarget ? now == oldText : !there))
                    << "killed at call " << n << ": " << now.size() << " bytes at the target";
                // The pair lets the source's content turn up at the target instead, as it does
                // after a move.
                EXPECT_TRUE(census.Lost({{src, dst}}).empty()) << "killed at call " << n;
                if (HasHidden(dir)) {
                    ++leftBehind;
                    // An unnamed temporary has a name only on its way over an old target.
                    EXPECT_TRUE(named ||
                                (c.OldTarget && (killedCall < 0 || IsRenameCall(killedCall))))
                        << "killed at call " << n << " (system call " << killedCall
                        << ") with the temporary file named";
                }
                // This write has to remove whatever temporary the killed run left in the folder.
                ASSERT_TRUE(WriteFileAtomic(TNativePath(dir + "/next.txt"), "the next write"));
                EXPECT_FALSE(HasHidden(dir)) << "killed at call " << n << ", then another write";
                std::filesystem::remove(dir + "/next.txt");
            }
            EXPECT_EQ(outcome, TKillOutcome::Finished);
            std::string copied;
            // The last round ran to its end, so only the new data will do here.
            EXPECT_TRUE(ReadWholeFile(TNativePath(dst), copied) && copied == data);
            // Guards the test itself: if no kill ever left a named temporary, the cleanup check
            // above would have passed without testing anything.
            if (named) {
                EXPECT_GT(leftBehind, 0) << "no kill fell while the temporary file had a name";
            }
        }
}

} // namespace
