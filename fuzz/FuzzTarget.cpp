#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/DosPath.h"
#include "support/FuzzChecks.h"

#ifndef FUZZ_CHECK
#error "FUZZ_CHECK names the check this target runs"
#endif

namespace {

std::string Folder;

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

} // namespace

// The checks work in a fresh folder that drive C: maps to, on tmpfs where there is one: a check
// writes a file or two per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // fuzz/run gives a folder it removes afterwards, also when a target stopped on a failure.
    const char* bases[] = {std::getenv("VELLITOR_FUZZ_DIR"), "/dev/shm", std::getenv("TMPDIR"),
                           "/tmp"};
    for (const char* base : bases) {
        if (!base || !*base)
            continue;
        std::string pattern = std::string(base) + "/vellitor-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) {
            Folder = pattern;
            break;
        }
    }
    if (Folder.empty()) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::atexit(RemoveFolder);
    SetDriveTable({{'C', Folder, dtFixed}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TFuzzCheck* check = FindFuzzCheck(FUZZ_CHECK);
    const std::string failure =
        check->Check(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "property failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
