#include "host/files/fileops.h"

#include "host/files/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#endif

namespace host {

namespace {

// The standard text of number, naming the path it is about.
HostError named(int number, const QString &path)
{
    return HostError::make(number, HostError::standardText(number) + QStringLiteral(": ") + path);
}

HostError fromCode(const std::error_code &ec, const QString &path)
{
    HostError e = HostError::fromErrno(ec.value());
    e.description += QStringLiteral(": ") + path;
    return e;
}

} // namespace

HostError Dir(const QString &path, int attributes, QString *name)
{
    name->clear();
    QString hostPath;
    if (const HostError e = toHostPath(path, &hostPath))
        return e;
    const QFileInfo entry(hostPath);
    if (!entry.exists())
        return HostError::ok();
    if ((isHiddenName(entry.fileName()) || entry.isHidden()) && !(attributes & AttrHidden))
        return HostError::ok();
    if (entry.isDir() && !(attributes & AttrDirectory))
        return HostError::ok();
    *name = entry.fileName();
    return HostError::ok();
}

HostError MkDir(const QString &path)
{
    QString hostPath;
    if (const HostError e = toHostPath(path, &hostPath))
        return e;
    const QFileInfo entry(hostPath);
    if (entry.exists() || entry.isSymLink())
        return named(ErrPathFileAccess, path);
    std::error_code ec;
    if (!std::filesystem::create_directory(encodeName(hostPath).toStdString(), ec) || ec) {
        // Made meanwhile by someone else.
        if (!ec)
            return named(ErrPathFileAccess, path);
        if (ec.value() == ENOENT || ec.value() == ENOTDIR)
            return named(ErrPathNotFound, path);
        return fromCode(ec, path);
    }
    return HostError::ok();
}

HostError FileCopy(const QString &source, const QString &destination)
{
    QString from;
    QString to;
    if (const HostError e = toHostPath(source, &from))
        return e;
    if (const HostError e = toHostPath(destination, &to))
        return e;
    const QFileInfo src(from);
    if (!src.exists() || src.isDir())
        return named(ErrFileNotFound, source);
    const QFileInfo dst(to);
    if (dst.isDir())
        return named(ErrPathFileAccess, destination);
    if (!QFileInfo(dst.absolutePath()).isDir())
        return named(ErrPathNotFound, destination);
    // A file without any write bit is read-only for everyone, root too.
    const QFileDevice::Permissions anyWrite
        = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (dst.exists() && (!dst.isWritable() || !(dst.permissions() & anyWrite)))
        return named(ErrPermissionDenied, destination);

    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return named(
            in.error() == QFileDevice::PermissionsError ? ErrPermissionDenied : ErrFileNotFound, source);
    QTemporaryFile out(
        dst.absolutePath() + QStringLiteral("/.") + dst.fileName() + QStringLiteral(".copy-XXXXXX"));
    if (!out.open())
        return named(ErrPermissionDenied, destination);
    constexpr qint64 kChunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return named(ErrDeviceIo, source);
        if (out.write(chunk) != chunk.size())
            return out.error() == QFileDevice::ResourceError ? named(ErrDiskFull, destination)
                                                             : named(ErrDeviceIo, destination);
    }
    if (!out.flush())
        return named(ErrDiskFull, destination);
#ifdef Q_OS_UNIX
    // On disk before it takes the old file's name, so a crash leaves one of the two whole.
    if (!posix::syncRetrying(int(out.handle())))
        return named(ErrDeviceIo, destination);
#endif
    out.setPermissions(src.permissions());
    out.close();
    std::error_code ec;
    std::filesystem::rename(encodeName(out.fileName()).toStdString(), encodeName(to).toStdString(), ec);
    if (ec)
        return fromCode(ec, destination);
    out.setAutoRemove(false);
    return HostError::ok();
}

} // namespace host
