#pragma once
#include <string>

#include "platform/Paths.h"

// Existence tests for many names in one native directory. The directory is looked up once and
// each name is tested relative to it, which spares the kernel a walk of the whole path per name.
// The answers are those of FileExistsNative(NativeJoin(nativeDir, name)).
class TDirectoryProbe {
public:
    explicit TDirectoryProbe(const TNativePath& nativeDir);
    ~TDirectoryProbe();
    TDirectoryProbe(const TDirectoryProbe&) = delete;
    TDirectoryProbe& operator=(const TDirectoryProbe&) = delete;

    // True when the name names an existing entry of the directory that is not a directory.
    bool FileExists(const std::string& nativeName) const;
    // The directory's descriptor for lookups of this layer relative to it; negative when it
    // could not be opened.
    int Descriptor() const { return Fd; }

private:
    TNativePath Dir;
    int Fd;
};
