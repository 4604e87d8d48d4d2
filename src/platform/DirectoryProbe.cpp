#include "platform/DirectoryProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DosPath.h"
#include "platform/FileSearch.h"

TDirectoryProbe::TDirectoryProbe(const TNativePath& nativeDir)
    : Dir(nativeDir), Fd(open(nativeDir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

TDirectoryProbe::~TDirectoryProbe() {
    if (Fd >= 0)
        close(Fd);
}

bool TDirectoryProbe::FileExists(const std::string& nativeName) const {
    // A name that is not one plain component is left to the path test, which joins it as given.
    if (Fd < 0 || nativeName.empty() || nativeName.find('/') != std::string::npos)
        return FileExistsNative(NativeJoin(Dir, nativeName));
    struct stat st;
    return fstatat(Fd, nativeName.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}
