/*
 * Builds the error's CP932 text from its number and maps errno values to DOS numbers, several to
 * one, so the errno can't be recovered; a value not listed, even 0, gives 29.
 */
#include "platform/InOutError.h"

#include <cerrno>

#include "platform/Cp932.h"

EInOutError::EInOutError(int code)
    : std::runtime_error(Sjis("I/O エラー ") + std::to_string(code)), Code(code) {}

int EInOutError::FromErrno(int err) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOSPC:
        return 112;
    case EROFS:
        return 19;
    case ENODEV:
    case ENXIO:
        return 15;
    case EIO:
    case EBUSY:
        return 21;
    default:
        return 29; // write fault
    }
}
