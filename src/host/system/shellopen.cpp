#include "host/system/shellopen.h"

#include "host/files/drives.h"
#include "host/files/names.h"

#include <QDesktopServices>

namespace host {

HostError ShellOpen(const QUrl &item)
{
    if (!item.isValid() || item.isEmpty())
        return HostError::make(ErrInvalidCall, QStringLiteral("Nothing to open."));
    if (!QDesktopServices::openUrl(item))
        return HostError::make(ErrFileNotFound,
            QStringLiteral("No program on this desktop opens %1.")
                .arg(item.toDisplayString(QUrl::PreferLocalFile)));
    return HostError::ok();
}

QUrl fileUrl(const QString &hostPath)
{
    const QString absolute
        = hostPath.startsWith(QLatin1Char('/')) ? hostPath : currentFolder() + QLatin1Char('/') + hostPath;
    // Made from the name's own bytes: a URL made from the text would spell a
    // byte that is not UTF-8 as the UTF-8 of the character carrying it.
    return QUrl::fromEncoded("file://" + encodeName(absolute).toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace host
