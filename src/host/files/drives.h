// Drives and paths. Paths may be written the Windows way (a drive letter, a
// colon, backslashes, names matched without regard to case) or as the
// host's own; every file operation of the editor maps them here.
//
// On Windows the drives and paths are the system's own. Elsewhere a drive is
// a letter standing for a host folder: "c:" for the file-system root, the
// mounted volumes under /media, /run/media and /mnt for the letters after
// it, or the map given in SCRIVLET_DRIVES ("c=/srv/c;d=/media/usb").
#pragma once

#include "host/base/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace host {

struct Drive {
    QChar letter; // lower case
    QString folder; // the host folder the drive stands for
    QString label; // shown in brackets after the letter
    // The drive's entry in a drive list: "c: [/]".
    QString entry() const;
};

// The drive map; refresh reads the mounted volumes (and the environment)
// afresh, otherwise the last map is kept while SCRIVLET_DRIVES is unchanged.
QList<Drive> drives(bool refresh = false);
// Parses a SCRIVLET_DRIVES text; malformed parts are left out.
QList<Drive> parseDriveMap(const QString &text);

// The index of the drive with letter in map, or -1.
int driveIndex(const QList<Drive> &map, QChar letter);
// Error 68, for a letter with no drive or a drive whose folder is missing.
HostError deviceUnavailable();

// True for "x:" alone or followed by a backslash or slash.
bool isDrivePath(const QString &path);
// The drive of the program's current folder ('c' when none holds it).
QChar currentDrive();
// The program's current folder, its names carried exactly.
QString currentFolder();
// Makes path the current folder; 76 when it cannot be.
HostError ChDir(const QString &path);

// The host path that path names. A drive path becomes its drive's folder
// followed by the names, each matched without regard to case when it does
// not exist as spelled; a path starting with one backslash is taken on the
// current drive; a host folder followed by backslashed names ("/opt/app\x\y")
// continues from that folder the same way. Other paths come back unchanged.
// A letter with no drive, or a drive whose folder is missing, is a device
// unavailable (68).
HostError toHostPath(const QString &path, QString *hostPath);

// The host path that a host path read back from one of Qt's file dialogs
// stands for. Qt decodes a name whose bytes are not UTF-8 with U+FFFD in
// place of the stray bytes; each name holding U+FFFD is taken as the one
// entry of its folder that Qt shows so. When several entries show so, the
// name cannot be told apart and the path is refused (52); when none does,
// the name stays as it is (a new name, or one that does not exist).
HostError exactHostPath(const QString &shownPath, QString *hostPath);

// Names starting with a dot are hidden.
bool isHiddenName(const QString &name);

// One read of a folder's entries, hidden ones left out, each list sorted by
// name without regard to case. Links count as what they point to.
struct FolderEntries {
    QStringList folders;
    QStringList files;
};
HostError readFolder(const QString &hostPath, FolderEntries *entries);
// The order of folder lists: by name without regard to case, ties in code
// order.
bool nameLess(QStringView a, QStringView b);
void sortByName(FolderEntries &entries);
// True when the host path names an existing folder.
bool folderExists(const QString &hostPath);
// True when the host path names anything at all (a dangling link too).
bool entryExists(const QString &hostPath);

} // namespace host
