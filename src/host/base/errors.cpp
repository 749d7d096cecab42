/*
 * Maps errno values to the host layer's error numbers, with the system's own message as the
 * description.
 */
#include "host/base/errors.h"

#include <cerrno>
#include <cstring>

namespace host {

HostError HostError::fromErrno(int err)
{
    // Codes without a case below keep this general device error; a missing file reports
    // ErrPathNotFound, not ErrFileNotFound.
    int number = ErrDeviceIo;
    switch (err) {
    case ENOENT: number = ErrPathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: number = ErrPermissionDenied; break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        number = ErrDiskFull; break;
    case EISDIR:
    case ENOTDIR: number = ErrPathFileAccess; break;
    case ENAMETOOLONG: number = ErrBadFileName; break;
    case ENXIO:
    case ENODEV: number = ErrDeviceUnavailable; break;
    default: break;
    }
    return {number, QString::fromLocal8Bit(std::strerror(err))};
}

} // namespace host
