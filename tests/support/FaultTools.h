#pragma once
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>

// Tools that make file systems fail for a fault case, and undo it afterwards.

// File access as an ordinary user for as long as this lives, so that permission bits count also
// when the tests run as root (only this thread's file-system identity changes).
class TOtherUser {
public:
    TOtherUser();
    ~TOtherUser();
    TOtherUser(const TOtherUser&) = delete;
    TOtherUser& operator=(const TOtherUser&) = delete;
    // The same for the calling thread alone, until called again: a worker of the window's pool
    // switches at the start of its work.
    static void OnThisThread(bool other);

private:
    bool Switched = false;
};

// A soft limit on the size of any file this process writes; a write past it fails with EFBIG
// instead of killing the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Ok() const { return Set; }

private:
    struct rlimit Old = {};
    struct sigaction OldAction = {};
    bool Set = false;
};

// A folder on another file system than besides (under /dev/shm), empty when there is none.
class TOtherFsDir {
public:
    explicit TOtherFsDir(const std::string& besides);
    ~TOtherFsDir();
    TOtherFsDir(const TOtherFsDir&) = delete;
    TOtherFsDir& operator=(const TOtherFsDir&) = delete;
    const std::string& Path() const { return Root; }

private:
    std::string Root;
};

// Runs body in a forked child and returns its exit code (-1 when it did not exit normally).
int RunInChild(const std::function<int()>& body);

// In a child only: a private mount namespace with a small tmpfs at path, so that the disk fills.
// False when this system allows no such mount (then nothing changed).
bool MountSmallTmpfs(const std::string& path, size_t bytes);

enum class TKillOutcome { Killed, Finished, NoTracing };

// Runs body in a child that is killed as it enters its n-th system call (n from 1), which is a
// crash just before that call. Finished: the body ended before its n-th call. killedCall, when
// given, gets the number of the call the child was killed entering (-1 when it can't be told).
TKillOutcome RunKilledAtCall(int n, const std::function<void()>& body, long* killedCall = nullptr);

// True for the calls that give a file a name in place of another's (rename and its kin): the only
// calls a killed atomic write may be entering while its temporary file has a name. The numbering
// of calls differs from run to run under a sanitizer's runtime, so tests ask this, not the count.
bool IsRenameCall(long call);
