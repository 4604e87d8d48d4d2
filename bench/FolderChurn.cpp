/*
 * Keeps a folder changing from a worker thread that starts in the constructor and is joined in the
 * destructor. Run alternates Rewrite and Rename on a fixed schedule, while the owner follows it
 * through the atomic counter and flags. A failed change is remembered but does not stop the run.
 */
#include "FolderChurn.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

TFolderChurn::TFolderChurn(std::string dir, std::vector<std::string> names, double seconds,
                           int rate)
    : Dir(std::move(dir)), Names(std::move(names)) {
    Worker = std::thread([this, seconds, rate] { Run(seconds, rate); });
}

// Nothing ends Run early, so this blocks until the schedule is through.
TFolderChurn::~TFolderChurn() {
    Worker.join();
}

void TFolderChurn::Run(double seconds, int rate) {
    using TClock = std::chrono::steady_clock;
    const auto start = TClock::now();
    const auto step =
        std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(1.0 / rate));
    const int count = static_cast<int>(seconds * rate);
    std::string renamed; // the file under its name with "_", if one is
    for (int i = 0; i < count && !Names.empty(); ++i) {
        // Deadlines count from the start, so a slow change doesn't delay the later ones; at rate
        // 100 they lie 10 ms apart.
        std::this_thread::sleep_until(start + step * i);
        // Two turns share a name: turn 0 rewrites the first, turn 1 renames it, turn 2 rewrites
        // the second, turn 3 renames the first back.
        const std::string& name = Names[static_cast<std::size_t>(i / 2) % Names.size()];
        if (i % 2 == 0) {
            Rewrite(name);
        } else if (renamed.empty()) {
            Rename(name, name + "_");
            renamed = name;
        } else {
            Rename(renamed + "_", renamed);
            renamed.clear();
        }
        ++Made;
    }
    if (!renamed.empty())
        Rename(renamed + "_", renamed);
    // Set last, so Done also means the names are back and Ok is final.
    Ended = true;
}

// Written again with the text it has, as an editor saves it.
void TFolderChurn::Rewrite(const std::string& name) {
    const std::string path = Dir + "/" + name;
    char text[8192];
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = in >= 0 ? read(in, text, sizeof text) : -1;
    if (in >= 0)
        close(in);
    // Truncated only once the text has been read, so a failed read leaves the file as it was.
    const int out = got >= 0 ? open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
    if (out < 0 || write(out, text, static_cast<size_t>(got)) != got)
        Failed = true;
    if (out >= 0)
        close(out);
}

void TFolderChurn::Rename(const std::string& from, const std::string& to) {
    if (std::rename((Dir + "/" + from).c_str(), (Dir + "/" + to).c_str()) != 0)
        Failed = true;
}
