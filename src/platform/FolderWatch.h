#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/Paths.h"

// The names of a folder's entries that changed, as the kernel reports them (inotify), so that a
// re-synchronisation looks at those alone instead of reading the whole folder again. A thread of
// its own takes the reports as they come, so that a burst of changes does not overflow the
// kernel's queue while the program waits for the user.
class TFolderWatch {
public:
    TFolderWatch();
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Watches dir in place of the folder watched before: set before the folder is read, so that
    // no change after that read goes unseen. False when changes there can't be watched (no watch
    // to be had, or a file system not known to report every change: network and FUSE file systems
    // report only what this machine changed, or nothing); then no change report is ever complete. A
    // folder watched already without a break is not set afresh: only what it reported so far is
    // dropped. Setting a watch goes over every entry of the folder the kernel holds in memory (a
    // tenth of a second at a million files, and lookups in the folder wait meanwhile): call it off
    // the GUI thread.
    // contents false watches only the changes of names (which costs nothing); WatchContents then
    // adds those of the files, so that the costly part may run beside the read of the folder: a
    // file looked at once it has returned has every later change reported.
    bool Watch(const TNativePath& dir, bool contents = true);
    void WatchContents();
    // True while the next report would be complete and name nothing: nothing changed.
    bool Quiet();

    struct TChanges {
        // False when the names can't tell everything that changed: no watch, more reports than the
        // kernel kept, a change of the folder itself, or its path leading elsewhere now.
        bool Complete = false;
        std::vector<std::string> Names; // native names, each once, in no particular order
    };
    // What changed since the last call or since Watch. After an incomplete report the watch is
    // set afresh on the path, so that the next report is complete again.
    TChanges TakeChanges();
    // Up to most of the names reported so far, taken out of the report, while it is complete as
    // far as the reports tell; when it is not, nothing is taken and the watch stays as it is
    // (TakeChanges tells it). No call that waits on the folder: whether the path still leads to
    // the folder watched is for the caller to ask (SamePlace) where it may wait.
    TChanges TakeSome(std::size_t most);
    struct TPlace {
        unsigned long long Device = 0, Inode = 0;
    };
    // The folder watched, as it was when the watch was set.
    TPlace Place();
    // True when dir leads to that folder now.
    static bool SamePlace(const TNativePath& dir, TPlace place);
    // Changes each time the report is taken whole or dropped: what was taken from it before and
    // looked at since may then be older than what the list was brought in line with.
    uint64_t Generation();
    // Makes the report incomplete, so that the next TakeChanges has the folder read again: for
    // names taken by TakeSome that can't tell what changed.
    void GiveUp();
    // changed runs on the watch's thread each time new names are reported, with the watch's lock
    // held (so that once set anew, the one before never runs again): it must only pass word on.
    void SetOnChange(std::function<void()> changed);

private:
    void Run();
    void ReadEvents();
    void Arm(uint32_t events);
    bool SamePlace() const;
    bool Unbroken(const std::string& path);

    std::mutex Lock;
    int Queue = -1; // the inotify descriptor, non-blocking
    int Stop = -1;  // an eventfd that ends the reader
    int Wd = -1;
    std::string Path;
    unsigned long long Device = 0, Inode = 0; // the watched folder's identity
    bool Lost = true;
    bool Contents = false; // the files' changes are watched too
    uint64_t Takes = 0;
    std::function<void()> OnChange;
    std::unordered_set<std::string> Names;
    std::thread Reader;
};
