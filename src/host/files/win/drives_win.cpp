// The drive map and folder reads on Windows: the system's own drives and
// paths.
#include "host/files/drives.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

#include <utility>

namespace host {

// The argument is ignored here. Each entry holds the lower-case letter, the root path and the
// volume's name.
QList<Drive> drives(bool)
{
    QList<Drive> map;
    for (const QFileInfo &root : QDir::drives()) {
        const QString path = root.absolutePath();
        // at(0) below needs at least one character.
        if (path.isEmpty())
            continue;
        const QStorageInfo volume(path);
        map.append({ path.at(0).toLower(), path, volume.name() });
    }
    return map;
}

HostError ChDir(const QString &path)
{
    if (!QDir::setCurrent(path))
        return HostError::standard(ErrPathNotFound);
    return {};
}

QString currentFolder()
{
    return QDir::currentPath();
}

QChar currentDrive()
{
    const QString here = QDir::currentPath();
    return here.isEmpty() ? QLatin1Char('c') : here.at(0).toLower();
}

bool folderExists(const QString &hostPath)
{
    return QFileInfo(hostPath).isDir();
}

bool entryExists(const QString &hostPath)
{
    // exists() follows links, so a link whose target is gone is caught by isSymLink().
    return QFileInfo(hostPath).exists() || QFileInfo(hostPath).isSymLink();
}

HostError toHostPath(const QString &path, QString *hostPath)
{
    // Only the drive's root is tested: for "a:\x.txt" that is "a:\". A missing file on a present
    // drive passes, and *hostPath is left alone on failure.
    if (isDrivePath(path) && !folderExists(path.left(2) + QLatin1Char('\\')))
        return deviceUnavailable();
    *hostPath = path;
    return HostError::ok();
}

// Windows names are the system's own text, so Qt shows them exactly.
HostError exactHostPath(const QString &shownPath, QString *hostPath)
{
    *hostPath = shownPath;
    return HostError::ok();
}

HostError readFolder(const QString &hostPath, FolderEntries *entries)
{
    // A missing path, a path that is no folder and an unreadable folder each get their own error,
    // so the order of the tests matters. *entries is written only on success.
    const QFileInfo info(hostPath);
    if (!info.exists())
        return HostError::standard(ErrPathNotFound);
    if (!info.isDir())
        return HostError::standard(ErrPathFileAccess);
    if (!info.isReadable())
        return HostError::standard(ErrPermissionDenied);
    FolderEntries out;
    // Qt leaves .lnk files out on Windows unless System is asked for.
    QDirIterator it(hostPath, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo e = it.fileInfo();
        if (isHiddenName(e.fileName()) || e.isHidden())
            continue;
        (e.isDir() ? out.folders : out.files).append(e.fileName());
    }
    sortByName(out);
    *entries = std::move(out);
    return HostError::ok();
}

} // namespace host
