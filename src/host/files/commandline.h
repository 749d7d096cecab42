// The document path named on the editor's command line.
#pragma once

#include <QString>

namespace host {

// The path that the editor reads for the command-line text, given the folder
// that the program was started in. In a POSIX shell a relative path means
// the shell's folder, so there it is made absolute against that folder,
// before the program moves to its own folder; an absolute path, a drive
// path ("c:\notes.txt" or "\notes.txt" on the current drive) and the word
// "Untitled" stay as typed. On Windows a launched program is given full
// paths and the text stays as it is.
QString CommandLinePath(const QString &commandLine, const QString &startFolder);

} // namespace host
