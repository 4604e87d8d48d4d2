#include "platform/FileCopy.h"
#include "platform/PosixFile.h"

#include <algorithm>
#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The blocks a copy that shows its progress is made of.
constexpr off_t ProgressBlock = off_t{4} << 20;

// What a copy tells of its progress, and whether it goes on.
struct TCopyState {
    const TCopyProgress& Progress;
    off_t Size;
    off_t Done = 0;
    // After count more bytes: false when the copy is to stop (errno then tells why).
    bool Went(off_t count) {
        Done += count;
        if (!Progress || Progress(Done, Size))
            return true;
        errno = ECANCELED;
        return false;
    }
};

// Where copy_file_range can't copy between these two files and read and write must.
bool NoRangeCopy(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// One chunk at offset by read and write: the bytes copied, 0 at the source's end, -1 on failure.
ssize_t CopyChunk(int in, int out, off_t offset, size_t size) {
    static constexpr size_t BufferSize = size_t{64} * 1024;
    char buffer[BufferSize];
    ssize_t n;
    do {
        n = pread(in, buffer, std::min(size, BufferSize), offset);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && !WriteAll(out, buffer, static_cast<size_t>(n), offset))
        return -1;
    return n;
}

off_t SizeOf(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The bytes from offset to offset + length, or to the source's end if it comes first; copied
// counts what was copied. useRange turns false once copy_file_range is found unable.
bool CopyRange(int in, int out, off_t offset, off_t length, bool& useRange, off_t& copied,
               TCopyState& state) {
    copied = 0;
    const off_t block = state.Progress ? ProgressBlock : off_t{1} << 30;
    while (copied < length) {
        const size_t want = static_cast<size_t>(std::min<off_t>(length - copied, block));
        const off_t at = offset + copied;
        ssize_t n;
        if (useRange) {
            loff_t inAt = at, outAt = at;
            n = copy_file_range(in, &inAt, out, &outAt, want, 0);
            if ((n < 0 && NoRangeCopy(errno)) || (n == 0 && SizeOf(in) > at)) {
                // Some file systems copy nothing and say 0 instead of failing.
                useRange = false;
                continue;
            }
        } else {
            n = CopyChunk(in, out, at, want);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true; // the source ended early: it shrank while copied
        copied += n;
        if (!state.Went(n))
            return false;
    }
    return true;
}

// The data extents below size; end is where the copy's content ends.
bool CopyExtents(int in, int out, off_t size, off_t& end, TCopyState& state) {
    bool useRange = true;
    for (off_t pos = 0; pos < size;) {
        off_t data = lseek(in, pos, SEEK_DATA);
        off_t hole = size;
        if (data < 0 && errno == ENXIO) {
            break; // nothing but a hole up to the end
        } else if (data < 0) {
            data = pos; // no map of holes here: all of it is data
        } else {
            hole = lseek(in, data, SEEK_HOLE);
            hole = hole < 0 ? size : std::min(hole, size);
        }
        if (data >= size)
            break;
        off_t copied = 0;
        if (!CopyRange(in, out, data, hole - data, useRange, copied, state))
            return false;
        if (copied < hole - data) {
            end = data + copied;
            return true;
        }
        pos = hole;
    }
    // A trailing hole counts, unless the file shrank into it meanwhile.
    end = std::min(size, std::max<off_t>(SizeOf(in), 0));
    return true;
}

// What lies past end as read to the source's end; end moves along.
bool CopyRest(int in, int out, off_t& end, TCopyState& state) {
    for (;;) {
        ssize_t n = CopyChunk(in, out, end, 1 << 20);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        end += n;
        if (!state.Went(n))
            return false;
    }
}

} // namespace

bool CopyFileData(int in, int out, const TCopyProgress& progress) {
    const off_t size = SizeOf(in);
    if (size < 0)
        return false;
    TCopyState state{progress, size};
    off_t end = 0;
    if (size > 0 && ioctl(out, FICLONE, in) == 0) {
        end = SizeOf(out);
        if (end < 0 || !state.Went(end))
            return false;
    } else if (!CopyExtents(in, out, size, end, state)) {
        return false;
    }
    return CopyRest(in, out, end, state) && ftruncate(out, end) == 0;
}
