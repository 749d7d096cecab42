#include "host/system/shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>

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
    return QUrl::fromLocalFile(QFileInfo(hostPath).absoluteFilePath());
}

} // namespace host
