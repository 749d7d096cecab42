#include "host/base/errors.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {

struct StandardText {
    int number;
    const char *text;
};

constexpr StandardText kStandardTexts[] = {
    { ErrInvalidCall, "Invalid procedure call or argument" },
    { ErrOverflow, "Overflow" },
    { ErrOutOfMemory, "Out of memory" },
    { ErrTypeMismatch, "Type mismatch" },
    { ErrBadFileName, "Bad file name or number" },
    { ErrFileNotFound, "File not found" },
    { ErrDeviceIo, "Device I/O error" },
    { ErrDiskFull, "Disk full" },
    { ErrDeviceUnavailable, "Device unavailable" },
    { ErrPermissionDenied, "Permission denied" },
    { ErrPathFileAccess, "Path/File access error" },
    { ErrPathNotFound, "Path not found" },
    { ErrInvalidUseOfNull, "Invalid use of Null" },
    { ErrInvalidPropertyValue, "Invalid property value" },
    { ErrCantOpenClipboard, "Can't open Clipboard" },
    { ErrCancel, "Cancel was selected." },
    { ErrElementNotFound, "Element not found" },
    { ErrKeyNotUnique, "Key is not unique in collection" },
};

} // namespace

QString HostError::standardText(int number)
{
    for (const StandardText &t : kStandardTexts) {
        if (t.number == number)
            return QString::fromLatin1(t.text);
    }
    return {};
}

HostError HostError::standard(int number)
{
    return { number, standardText(number) };
}

HostError HostError::fromErrno(int err)
{
    int number = ErrDeviceIo;
    switch (err) {
    case ENOENT:
        number = ErrPathNotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        number = ErrPermissionDenied;
        break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        number = ErrDiskFull;
        break;
    case EISDIR:
    case ENOTDIR:
        number = ErrPathFileAccess;
        break;
    case ENAMETOOLONG:
        number = ErrBadFileName;
        break;
    case ENXIO:
    case ENODEV:
        number = ErrDeviceUnavailable;
        break;
    default:
        break;
    }
    return { number, QString::fromLocal8Bit(std::strerror(err)) };
}

} // namespace host
