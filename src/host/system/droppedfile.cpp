/*
 * Walks a drop's URLs in order, passes over those that are not local files and undoes the first
 * match's percent-encoding.
 */
#include "host/system/droppedfile.h"

#include "host/files/names.h"

#include <QMimeData>
#include <QUrl>

namespace host {

QString DroppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            return decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return {};
}

} // namespace host
