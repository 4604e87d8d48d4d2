#pragma once
#include <string>
#include <sys/types.h>

#include "support/TempDir.h"

// A real FUSE mount for one test: an sshd of its own on a free loopback port (its own config,
// host key and user key in a temporary folder) and sshfs mounting one folder of this machine on
// another through it. Everything is bounded in time, needs no input, and is ended on destruction
// whatever happened (the two programs also die with the test's process). sshfs's own cache of
// folder listings is off, so that a change on the server side shows at once.
class TSshfsMount {
public:
    // Why such a mount can't be had here at all (no /dev/fuse); empty when it can.
    static std::string Unavailable();

    // Mounts serverDir on mountDir; reports a failure to the running test, with the programs' own
    // words, when it can't.
    TSshfsMount(const std::string& serverDir, const std::string& mountDir);
    ~TSshfsMount();
    TSshfsMount(const TSshfsMount&) = delete;
    TSshfsMount& operator=(const TSshfsMount&) = delete;

    bool Mounted() const { return IsMounted; }

private:
    bool StartServer();
    bool Mount(const std::string& serverDir);
    std::string Log(const char* name) const;

    TTempDir Keys;
    std::string MountDir;
    int Port = 0;
    pid_t Server = -1;
    pid_t Client = -1;
    bool IsMounted = false;
};
