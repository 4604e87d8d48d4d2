#include "platform/FolderWatch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/MountTable.h"

namespace {

// The changes of names are the folder's own events; those of the files' contents are the files',
// and asking for them has the kernel mark every entry of the folder it holds in memory.
constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t ContentEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY;
constexpr uint32_t Watched = NameEvents | ContentEvents;
constexpr uint32_t OfTheFolder = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// Past this many names a full reading of the folder is the cheaper way.
constexpr size_t MostNames = 200000;

// Only a file system that reports every change, whoever made it, can say that nothing changed.
bool ReportsOnlyLocalChanges(const std::string& path) {
    struct statfs fs;
    return statfs(path.c_str(), &fs) != 0 ||
           !ReportsEveryChange(static_cast<unsigned long>(fs.f_type));
}

bool Identity(const std::string& path, unsigned long long& device, unsigned long long& inode) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// Closing an inotify descriptor waits until the kernel has retired its watches, tens of
// milliseconds on a busy machine: done on a thread of its own, so that leaving a folder waits for
// none of it.
void CloseAside(int queue) {
    try {
        std::thread([queue] { close(queue); }).detach();
    } catch (const std::system_error&) {
        close(queue);
    }
}

} // namespace

TFolderWatch::TFolderWatch()
    : Queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), Stop(eventfd(0, EFD_CLOEXEC)) {
    if (Queue < 0 || Stop < 0)
        return;
    try {
        Reader = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without the reader the reports are taken when asked for; a burst may overflow.
    }
}

TFolderWatch::~TFolderWatch() {
    if (Reader.joinable()) {
        const uint64_t one = 1;
        if (write(Stop, &one, sizeof one) == static_cast<ssize_t>(sizeof one))
            Reader.join();
        else
            Reader.detach();
    }
    if (Queue >= 0)
        CloseAside(Queue);
    if (Stop >= 0)
        close(Stop);
}

bool TFolderWatch::Watch(const TNativePath& dir, bool contents) {
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++Takes;
        if (!Unbroken(dir.Str())) {
            Path = dir.Str();
            Arm(contents ? Watched : NameEvents);
            return Wd >= 0;
        }
        Names.clear();
    }
    if (contents)
        WatchContents();
    return true;
}

void TFolderWatch::WatchContents() {
    std::string path;
    int wd = -1;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Wd < 0 || Contents)
            return;
        path = Path;
        wd = Wd;
    }
    // Unlocked: the reports that come meanwhile are taken as they come.
    const int added =
        inotify_add_watch(Queue, path.c_str(), ContentEvents | IN_MASK_ADD | IN_ONLYDIR);
    std::lock_guard<std::mutex> lock(Lock);
    if (added == wd && Wd == wd) {
        Contents = true;
        return;
    }
    // Another folder in its place, or none: the report can't be complete.
    if (added >= 0 && added != Wd)
        inotify_rm_watch(Queue, added);
    Lost = true;
}

bool TFolderWatch::Quiet() {
    std::lock_guard<std::mutex> lock(Lock);
    return Unbroken(Path) && Names.empty();
}

// True when path is watched and every change there since the watch was set is known; the lock
// is held.
bool TFolderWatch::Unbroken(const std::string& path) {
    if (path != Path || Wd < 0)
        return false;
    ReadEvents();
    return !Lost && SamePlace();
}

void TFolderWatch::Arm(uint32_t events) {
    if (Wd >= 0)
        inotify_rm_watch(Queue, Wd);
    Wd = -1;
    Contents = false;
    Names.clear();
    Lost = true;
    if (Queue < 0 || Path.empty() || ReportsOnlyLocalChanges(Path))
        return;
    unsigned long long device = 0, inode = 0;
    if (!Identity(Path, device, inode))
        return;
    Wd = inotify_add_watch(Queue, Path.c_str(), events);
    // The folder watched must be the one looked at: the path may have changed in between.
    if (Wd < 0 || !Identity(Path, Device, Inode) || Device != device || Inode != inode)
        return;
    Lost = false;
    Contents = (events & ContentEvents) == ContentEvents;
}

bool TFolderWatch::SamePlace() const {
    unsigned long long device = 0, inode = 0;
    return Identity(Path, device, inode) && device == Device && inode == Inode;
}

TFolderWatch::TChanges TFolderWatch::TakeChanges() {
    std::lock_guard<std::mutex> lock(Lock);
    ++Takes;
    TChanges changes;
    changes.Complete = Unbroken(Path); // takes the reports still waiting
    if (changes.Complete) {
        changes.Names.assign(Names.begin(), Names.end());
        Names.clear();
    } else {
        Arm(Watched);
    }
    return changes;
}

TFolderWatch::TChanges TFolderWatch::TakeSome(std::size_t most) {
    std::lock_guard<std::mutex> lock(Lock);
    TChanges changes;
    if (Wd < 0)
        return changes;
    ReadEvents();
    changes.Complete = !Lost;
    if (!changes.Complete)
        return changes;
    for (auto at = Names.begin(); at != Names.end() && changes.Names.size() < most;)
        changes.Names.push_back(std::move(Names.extract(at++).value()));
    return changes;
}

TFolderWatch::TPlace TFolderWatch::Place() {
    std::lock_guard<std::mutex> lock(Lock);
    return {Device, Inode};
}

bool TFolderWatch::SamePlace(const TNativePath& dir, TPlace place) {
    unsigned long long device = 0, inode = 0;
    return Identity(dir.Str(), device, inode) && device == place.Device && inode == place.Inode;
}

uint64_t TFolderWatch::Generation() {
    std::lock_guard<std::mutex> lock(Lock);
    return Takes;
}

void TFolderWatch::GiveUp() {
    std::lock_guard<std::mutex> lock(Lock);
    Lost = true;
    Names.clear();
}

void TFolderWatch::SetOnChange(std::function<void()> changed) {
    std::lock_guard<std::mutex> lock(Lock);
    OnChange = std::move(changed);
}

void TFolderWatch::Run() {
    pollfd fds[2] = {{Queue, POLLIN, 0}, {Stop, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents) {
            std::lock_guard<std::mutex> lock(Lock);
            ReadEvents();
        }
    }
}

// Takes every report waiting in the queue; the lock is held.
void TFolderWatch::ReadEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    bool reported = false;
    for (;;) {
        const ssize_t got = read(Queue, buffer, sizeof buffer);
        if (got <= 0) {
            if (OnChange && !Lost && reported)
                OnChange();
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                Lost = true;
            if (event->wd != Wd || Wd < 0 || Lost)
                continue;
            if ((event->mask & OfTheFolder) || event->len == 0 || event->name[0] == '\0') {
                Lost = true;
                Names.clear();
                continue;
            }
            Names.insert(std::string(event->name, strnlen(event->name, event->len)));
            reported = true;
            if (Names.size() > MostNames) {
                Lost = true;
                Names.clear();
            }
        }
    }
}
