#pragma once
#include <map>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

// Counts, as the kernel tells, how often the files of a folder are opened, by name.
class TFileOpens {
public:
    explicit TFileOpens(const std::string& dir) : Queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // With the closings the kernel can't fold two openings in a row into one report.
        Watched = Queue >= 0 && inotify_add_watch(Queue, dir.c_str(),
                                                  IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE) >= 0;
    }
    ~TFileOpens() {
        if (Queue >= 0)
            close(Queue);
    }
    TFileOpens(const TFileOpens&) = delete;
    TFileOpens& operator=(const TFileOpens&) = delete;
    bool Watched = false;

    // The openings of each file since the last call.
    std::map<std::string, int> Take() {
        std::map<std::string, int> opens;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(Queue, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len > 0 && (event->mask & IN_OPEN))
                    ++opens[event->name];
            }
        return opens;
    }

private:
    int Queue;
};
