// The recovery folder, its trust and the names of the copies in it, shared
// by the writer that makes copies and the code that takes them at start.
// Only files/posix includes this.
#pragma once

#include "host/base/errors.h"

#include <QByteArray>
#include <QString>

namespace host::posix {

// A copy's file name ends in kSuffix; a whole copy is written under
// kPartialSuffix first and renamed once it is on disk.
inline constexpr char kSuffix[] = ".recovery";
inline constexpr char kPartialSuffix[] = ".new";

// The folder an XDG base directory variable names, or when it is unset or
// relative (such a value is to be ignored) the given folder under the home
// folder; always absolute.
QByteArray xdgFolder(const char *variable, const char *underHome);
// The bytes of programStateFolder() and recoveryFolder().
QByteArray stateFolderBytes();
QByteArray recoveryFolderBytes();
// A failure to do with folder, as "FOLDER: cause".
QString folderFailure(const QByteArray &folder, const QString &cause);
// Makes the state folder and the recovery folder, private to this user.
HostError makeRecoveryFolder();
// Makes a new file PID-N.new in the recovery folder, locked by this process;
// *stem is its path less the suffix. -1, and *err set, when it cannot.
int newLockedCopy(QByteArray *stem, int *err);
// Whether both folders may hold the program's own files.
bool foldersTrusted();

} // namespace host::posix
