/*
 * Maps the installer's backslashed paths onto the host and gives its program files their platform
 * names.
 */
#include "setuppaths.h"

#include "host/files/drives.h"
#include "host/system/process.h"

namespace setup {

host::HostError SetupPath(const QString &path, QString *hostPath)
{
    if (const host::HostError e = host::toHostPath(path, hostPath))
        return e;
    // Comes after the mapping, which is given the backslashes: a leftover "/srv/win\new" becomes
    // "/srv/win/new".
    hostPath->replace(QLatin1Char('\\'), QLatin1Char('/'));
    return host::HostError::ok();
}

QString EditorFileName()
{
    return host::programFileName(QStringLiteral("scrivlet"));
}

QString RegistrationToolName()
{
    return host::programFileName(QStringLiteral("regsvr32"));
}

} // namespace setup
