// The runtime's file services that the installer uses: a listing of one
// path, making a folder, and copying a file. Paths may be drive paths
// ("c:\program files"); drives.h maps them onto the host, names matched
// without regard to case. Names are the host's bytes (names.h), also where
// they are not UTF-8; a folder or copy is made only through links that a
// save would follow (documentfile.h).
#pragma once

#include "host/base/errors.h"

#include <QString>

namespace host {

// Attributes a listing asks for; ordinary files are always taken.
enum FileAttribute : int {
    AttrNormal = 0,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
};

// The name of the entry that path names, as it is spelled on disk, or the
// empty text when there is none that the attributes take: folders only with
// AttrDirectory, hidden entries (names starting with a dot, or marked hidden
// by the system) only with AttrHidden. Patterns are not taken. A drive that
// does not map gives 68.
HostError Dir(const QString &path, int attributes, QString *name);

// Makes one folder; its parent must exist (76), and the folder must not
// (75).
HostError MkDir(const QString &path);

// Copies the file source to destination, overwriting a destination file.
// The bytes go to a temporary file beside the destination that replaces it
// only once the whole copy is there, so a copy that fails part way leaves
// the old file as it was. The copy gets the source's permission bits. A
// missing source gives 53, a missing destination folder 76, a destination
// folder 75, a destination file that may not be written 70 (as is one
// without any write bit, for root too).
HostError FileCopy(const QString &source, const QString &destination);

} // namespace host
