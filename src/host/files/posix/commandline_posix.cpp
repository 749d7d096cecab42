#include "host/files/commandline.h"
#include "host/files/drives.h"

#include <QStringView>

namespace host {

namespace {
QString parentOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : folder.first(slash);
}
} // namespace

QString CommandLinePath(const QString &commandLine, const QString &startFolder)
{
    if (commandLine.isEmpty() || commandLine == QLatin1String("Untitled") || commandLine.startsWith(u'/')
        || commandLine.startsWith(u'\\') || isDrivePath(commandLine) || startFolder.isEmpty())
        return commandLine;
    // Leading "." and ".." steps are taken against the start folder, which
    // holds no symbolic links; the rest stays as typed, since a ".." behind
    // a linked folder means that folder's parent.
    QString folder = startFolder;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QStringView rest(commandLine);
    for (;;) {
        if (rest == u"." || rest.startsWith(u"./")) {
            rest = rest.sliced(qMin<qsizetype>(2, rest.size()));
        } else if (rest == u".." || rest.startsWith(u"../")) {
            folder = parentOf(folder);
            rest = rest.sliced(qMin<qsizetype>(3, rest.size()));
        } else if (rest.startsWith(u'/')) {
            rest = rest.sliced(1);
        } else {
            break;
        }
    }
    if (rest.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + rest.toString() : folder + u'/' + rest.toString();
}

} // namespace host
