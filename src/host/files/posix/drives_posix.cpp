// The drive map and folder reads on POSIX systems: drive letters stand for
// host folders.
#include "host/files/drives.h"
#include "host/files/names.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// "\040" and the like in /proc/self/mounts.
QByteArray unescapeMountPoint(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, so "\040" (four characters) becomes the
        // one byte 32, a space. The size test makes sure all three digits are there; a backslash
        // without them is kept as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

// The mount points below the usual folders for removable and extra volumes, without duplicates;
// empty when the mount table cannot be opened.
QStringList mountedVolumes()
{
    QStringList found;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return found;
    const QList<QByteArray> lines = mounts.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Splitting at spaces works because a space inside a mount point is escaped in the table.
        // That is why unescaping comes after the split.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        const QString point = decodeName(unescapeMountPoint(fields.at(1)));
        for (const char *under : { "/media/", "/run/media/", "/mnt/" }) {
            const QString prefix = QString::fromLatin1(under);
            if (point.startsWith(prefix) && point.size() > prefix.size() && !found.contains(point))
                found.append(point);
        }
    }
    // Sorted so that the letters defaultMap hands out follow the names and not the order of
    // mounting.
    std::sort(found.begin(), found.end());
    return found;
}

// "c" is the whole file system, and the volumes take "d" to "z" in sorted order, so at most 23 of
// them get a letter. A new volume that sorts before others moves their letters along.
QList<Drive> defaultMap()
{
    QList<Drive> map { { QLatin1Char('c'), QStringLiteral("/"), QStringLiteral("/") } };
    char letter = 'd';
    for (const QString &volume : mountedVolumes()) {
        if (letter > 'z')
            break;
        map.append({ QLatin1Char(letter++), volume, volume });
    }
    return map;
}

// The root already ends in "/", so "/" and "home" give "/home", not "//home". An empty name gives
// the folder with its trailing slash, which currentDrive relies on.
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// lstat does not follow a link, so a link whose target is gone still counts as existing;
// folderExists follows it.
bool exists(const QString &hostPath)
{
    struct stat st;
    return ::lstat(encodeName(hostPath).constData(), &st) == 0;
}

// The entry of folder whose name matches name without regard to case.
QString matchingName(const QString &folder, const QString &name)
{
    DIR *dir = ::opendir(encodeName(folder).constData());
    if (!dir)
        return QString();
    QString match;
    while (const dirent *e = ::readdir(dir)) {
        const QString entry = decodeName(e->d_name);
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            match = entry;
            break;
        }
    }
    ::closedir(dir);
    return match;
}

// Follows the backslashed names from base, which names an existing folder;
// ".." never climbs above base.
QString followNames(const QString &base, const QString &rest)
{
    QString current = base;
    bool matching = true;
    const QStringList names = QString(rest)
                                  .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                  .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // At base a ".." is dropped: from "/mnt/x", "a\..\..\b" ends at "/mnt/x/b".
            if (current != base) {
                current = QDir::cleanPath(joined(current, name));
                // A base spelled with a trailing slash loses it in cleanPath: up from "/mnt/x/a"
                // gives "/mnt/x", which does not start with "/mnt/x/", so base is put back.
                if (!current.startsWith(base))
                    current = base;
            }
            continue;
        }
        QString next = joined(current, name);
        // The exact spelling wins, and the folder is searched only when it is absent: "\Home\ann"
        // below "/" becomes "/home/ann" if only "home" exists. Names that match nothing are kept
        // as typed, so a path to a file yet to be created still maps.
        if (matching && !exists(next)) {
            const QString found = matchingName(current, name);
            if (found.isEmpty())
                matching = false; // nothing below a missing name can match
            else
                next = joined(current, found);
        }
        current = next;
    }
    return current;
}

struct Cache {
    bool filled = false;
    bool envSet = false;
    QString env;
    QList<Drive> map;
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

// The map is kept between calls and rebuilt on request, or when the environment variable has
// changed. A volume mounted meanwhile shows up only after such a rebuild. A blank variable counts
// as no map of its own.
QList<Drive> drives(bool refresh)
{
    Cache &c = cache();
    const bool envSet = qEnvironmentVariableIsSet("SCRIVLET_DRIVES");
    const QString env = qEnvironmentVariable("SCRIVLET_DRIVES");
    if (refresh || !c.filled || envSet != c.envSet || env != c.env) {
        c.map = envSet && !env.trimmed().isEmpty() ? parseDriveMap(env) : defaultMap();
        c.filled = true;
        c.envSet = envSet;
        c.env = env;
    }
    return c.map;
}

// Takes a host path, not a drive path; every failure is reported as path not found.
HostError ChDir(const QString &path)
{
    if (!QDir::setCurrent(path))
        return HostError::standard(ErrPathNotFound);
    return {};
}

QString currentFolder()
{
    // getcwd gives the raw bytes, so decodeName can carry a folder name that is not UTF-8. ERANGE
    // means the buffer is too small, and it doubles until the path fits.
    QByteArray buffer(4096, Qt::Uninitialized);
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return decodeName(buffer.constData());
}

QChar currentDrive()
{
    const QString here = currentFolder();
    const QList<Drive> map = drives();
    const Drive *best = nullptr;
    for (const Drive &d : map) {
        // The slash that joined adds keeps "/mnt/usb2" from counting as inside "/mnt/usb".
        const bool holds = d.folder == QLatin1String("/") || here == d.folder
            || here.startsWith(joined(d.folder, QString()));
        // The longest folder wins: in "/mnt/usb/docs" both "/" and "/mnt/usb" hold, and the drive
        // of the latter is taken.
        if (holds && (!best || d.folder.size() > best->folder.size()))
            best = &d;
    }
    return best ? best->letter : QLatin1Char('c');
}

bool folderExists(const QString &hostPath)
{
    struct stat st;
    return ::stat(encodeName(hostPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryExists(const QString &hostPath)
{
    return exists(hostPath);
}

HostError toHostPath(const QString &path, QString *hostPath)
{
    if (!carriesName(path))
        return badFileName();
    QChar letter;
    QString rest;
    if (isDrivePath(path)) {
        letter = path.at(0).toLower();
        rest = path.mid(2);
    } else if (path.startsWith(QLatin1Char('\\')) && !path.startsWith(QLatin1String("\\\\"))) {
        // A single leading "\" means the root of the current drive.
        letter = currentDrive();
        rest = path;
    } else {
        const qsizetype slash = path.indexOf(QLatin1Char('\\'));
        const QString head = slash > 0 ? path.left(slash) : QString();
        // A host folder followed by backslashed names, such as "/home/ann\Docs". The whole path is
        // tried first, since "\" is a legal character in a host name; a path that exists as
        // spelled is left alone.
        if (!head.isEmpty() && !exists(path) && folderExists(head)) {
            *hostPath = followNames(QDir::cleanPath(head), path.mid(slash));
            return HostError::ok();
        }
        *hostPath = path;
        return HostError::ok();
    }
    const QList<Drive> map = drives();
    const int d = driveIndex(map, letter);
    if (d < 0 || !folderExists(map.at(d).folder))
        return deviceUnavailable();
    *hostPath = followNames(map.at(d).folder, rest);
    return HostError::ok();
}

HostError exactHostPath(const QString &shownPath, QString *hostPath)
{
    if (!shownPath.contains(QChar(QChar::ReplacementCharacter))) {
        *hostPath = shownPath;
        return HostError::ok();
    }
    // Worked from left to right, so the folder searched for each name is already spelled exactly.
    const QStringList names = shownPath.split(QLatin1Char('/'));
    QString exact = names.first(); // empty for an absolute path
    for (qsizetype i = 1; i < names.size(); ++i) {
        QString name = names.at(i);
        if (name.contains(QChar(QChar::ReplacementCharacter))) {
            const QString folder = exact.isEmpty() ? QStringLiteral("/") : exact;
            int found = 0;
            if (DIR *dir = ::opendir(encodeName(folder).constData())) {
                QString match;
                while (const dirent *e = ::readdir(dir)) {
                    // Compares names as shown: a name ending in byte 0xE9 shows with U+FFFD there
                    // and is found by that form. One match gives the exact name, none leaves the
                    // shown one, and several are refused.
                    if (lossyName(e->d_name) == name) {
                        match = decodeName(e->d_name);
                        ++found;
                    }
                }
                ::closedir(dir);
                if (found == 1)
                    name = match;
            }
            if (found > 1)
                return HostError::make(ErrBadFileName,
                    QStringLiteral("More than one file in '%1' has a name that shows as '%2', so Scrivlet "
                                   "cannot tell which one is meant. Rename one of them and choose it again.")
                        .arg(displayName(folder), name));
        }
        exact += QLatin1Char('/') + name;
    }
    *hostPath = exact;
    return HostError::ok();
}

HostError readFolder(const QString &hostPath, FolderEntries *entries)
{
    const QByteArray native = encodeName(hostPath);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return HostError::fromErrno(errno);
    const int fd = ::dirfd(dir);
    FolderEntries out;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue; // ".", ".." and hidden names
        bool folder = e->d_type == DT_DIR;
        // A link has to be followed to learn whether it leads to a folder, and some file systems
        // report no type at all. A link that leads nowhere is listed as a file.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        (folder ? out.folders : out.files).append(decodeName(e->d_name));
    }
    ::closedir(dir);
    sortByName(out);
    *entries = std::move(out);
    return HostError::ok();
}

} // namespace host
