#include "host/files/commandline.h"

namespace host {

QString CommandLinePath(const QString &commandLine, const QString &startFolder)
{
    Q_UNUSED(startFolder);
    // Relative paths are taken from the program's folder, where the
    // program moves before it reads the file.
    return commandLine;
}

} // namespace host
