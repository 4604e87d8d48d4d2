#include "platform/AddBackslash.h"

#include "platform/ByteClass.h"

std::string AddBackslash(const std::string& path) {
    if (path.empty())
        return path;
    if (path.back() != '\\')
        return path + '\\';
    // A final 0x5C may be the trail byte of a double-byte character such as "ソ".
    bool pendingTrail = false;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (pendingTrail)
            pendingTrail = false;
        else
            pendingTrail = IsLeadByte(static_cast<unsigned char>(path[i]));
    }
    return pendingTrail ? path + '\\' : path;
}
